#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <memory>
#include <vector>

// An interface identifier, written "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
struct TGUID {
    quint32 D1 = 0;
    quint16 D2 = 0;
    quint16 D3 = 0;
    std::array<quint8, 8> D4{};

    // Parses the braced text form; the text is trusted (identifiers are compile-time constants).
    static TGUID fromString(const char* text);
    // The braced, upper-case text form, 38 characters.
    QString toString() const;
    bool operator==(const TGUID&) const = default;
};

// The basic interface: every reference-counted interface derives virtually from it. Objects are held by
// std::shared_ptr; queryInterface returns a pointer to the asked view that shares the object's count, as
// std::shared_ptr<void> aliasing the exact subobject of the interface that iid names, or null.
class IInterface {
public:
    static const TGUID IID;
    virtual ~IInterface() = default;
    virtual std::shared_ptr<void> queryInterface(const TGUID& iid) = 0;
};

using IInterfacePtr = std::shared_ptr<IInterface>;

// The reference-counted object base. A class offering interfaces I1..In derives from TInterfacedObject and
// from each Ik (which derive virtually from IInterface) and implements
//   std::shared_ptr<void> queryInterface(const TGUID& iid) override { return queryImpl<I1, ..., In>(this,
//   iid); }
// Objects must be made with std::make_shared (queryImpl uses shared_from_this).
class TInterfacedObject : public virtual IInterface, public std::enable_shared_from_this<TInterfacedObject> {
public:
    // The object as its basic interface, sharing its count.
    IInterfacePtr asInterface() { return IInterfacePtr(shared_from_this(), static_cast<IInterface*>(this)); }

protected:
    // self is the most derived object (pass `this`), so that each view is a plain upcast.
    template <class... I, class Self> std::shared_ptr<void> queryImpl(Self* self, const TGUID& iid) {
        std::shared_ptr<void> result;
        if (iid == IInterface::IID)
            return std::shared_ptr<void>(shared_from_this(), static_cast<IInterface*>(self));
        ((!result && iid == I::IID ? (result = std::shared_ptr<void>(
                                          shared_from_this(), static_cast<void*>(static_cast<I*>(self))),
                                      0)
                                   : 0),
         ...);
        return result;
    }
};

// A typed view of an interface reference: std::shared_ptr<T> sharing the count of the object.
template <class T> std::shared_ptr<T> interfaceCast(const std::shared_ptr<void>& p) {
    return std::static_pointer_cast<T>(p);
}

// The shared list of interface references (IInterfaceList). Items(i) out of range raises EListError.
class TInterfaceList {
public:
    int Count() const { return int(FItems.size()); }
    void Add(IInterfacePtr item) { FItems.push_back(std::move(item)); }
    const IInterfacePtr& Items(int index) const;
    void Clear() { FItems.clear(); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<IInterfacePtr> FItems;
};

using IInterfaceList = std::shared_ptr<TInterfaceList>;
inline IInterfaceList newInterfaceList() {
    return std::make_shared<TInterfaceList>();
}
