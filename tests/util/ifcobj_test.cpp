// labels: util
#include "ifcobj.h"

#include "PrintQString.h"

#include <gtest/gtest.h>

namespace {
// Tests castInterface, which turns an interface reference into another interface of the same
// object, using three interfaces that share IInterface as a virtual base. TBoth offers two of them
// and TOnlyFirst offers one, and each answers queries through queryImpl. The tests check four
// things: an empty instance clears the out reference; a successful cast shares the object's
// reference count; the out reference may be the instance variable itself; and an unsupported
// interface raises Exception, clears the out reference and leaves the object usable.
class IFirst : public virtual IInterface {
public:
    static const TGUID IID;
    virtual int first() = 0;
};
const TGUID IFirst::IID = TGUID::fromString("{1eaf8bff-78a6-45b3-bc0b-41535d17904c}");

class ISecond : public virtual IInterface {
public:
    static const TGUID IID;
    virtual int second() = 0;
};
const TGUID ISecond::IID = TGUID::fromString("{66D5A37A-3A9A-4847-B941-67743A91F4E6}");

// No class in this file implements this interface, so every query for it must fail.
class IUnoffered : public virtual IInterface {
public:
    static const TGUID IID;
};
const TGUID IUnoffered::IID = TGUID::fromString("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");

class TBoth : public TInterfacedObject, public IFirst, public ISecond {
public:
    int first() override { return 1; }
    int second() override { return 2; }
    // queryImpl answers only for the interfaces listed as template arguments; TOnlyFirst lists
    // just IFirst.
    std::shared_ptr<void> queryInterface(const TGUID& iid) override {
        return queryImpl<IFirst, ISecond>(this, iid);
    }
};

class TOnlyFirst : public TInterfacedObject, public IFirst {
public:
    int first() override { return 11; }
    std::shared_ptr<void> queryInterface(const TGUID& iid) override { return queryImpl<IFirst>(this, iid); }
};
} // namespace

// The out reference holds a live object first, so the test proves that the cast resets it rather
// than leaving it untouched.
TEST(CastInterfaceTest, NullInstanceGivesNullAndClearsTheOutReference) {
    auto held = std::make_shared<TBoth>();
    std::shared_ptr<ISecond> out = held;
    castInterface(IInterfacePtr(), ISecond::IID, out);
    EXPECT_EQ(out, nullptr);
}

TEST(CastInterfaceTest, SupportedInterfaceSharesTheObjectsCount) {
    std::weak_ptr<TBoth> watch;
    std::shared_ptr<ISecond> second;
    {
        auto obj = std::make_shared<TBoth>();
        watch = obj;
        std::shared_ptr<IFirst> first = obj;
        obj.reset();
        // The aliasing constructor shares first's control block, so the IInterface pointer does
        // not count as an extra owner, and after the resets only the cast result keeps the object.
        castInterface(std::static_pointer_cast<IInterface>(std::shared_ptr<IInterface>(first, first.get())),
                      ISecond::IID, second);
        first.reset();
    }
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(watch.expired()); // the new reference alone keeps the object alive
    EXPECT_EQ(second->second(), 2);
    second.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(CastInterfaceTest, OutReferenceMayAliasTheInstance) {
    IInterfacePtr ref = std::make_shared<TOnlyFirst>()->asInterface();
    std::shared_ptr<IInterface> same = ref;
    // The out reference and the instance are the same variable; getting the same object back shows
    // the instance is read before the out reference is replaced. IInterface resolves even though
    // queryImpl lists only IFirst.
    castInterface(same, IInterface::IID, same);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same.get(), ref.get());
}

TEST(CastInterfaceTest, UnsupportedInterfaceRaisesWithTheBracedUpperCaseId) {
    auto obj = std::make_shared<TOnlyFirst>();
    std::shared_ptr<ISecond> out = std::make_shared<TBoth>(); // held before: cleared by the failed cast
    try {
        castInterface(obj->asInterface(), ISecond::IID, out);
        FAIL() << "no exception";
    } catch (const EConvertError&) {
        FAIL() << "the general exception class is expected";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid cast to {66D5A37A-3A9A-4847-B941-67743A91F4E6}"));
    }
    EXPECT_EQ(out, nullptr);

    std::shared_ptr<IUnoffered> none;
    // An interface that no class implements raises in the same way.
    EXPECT_THROW(castInterface(obj->asInterface(), IUnoffered::IID, none), Exception);
    std::shared_ptr<IFirst> first;
    // After the failed casts the same object still answers for an interface it does offer.
    castInterface(obj->asInterface(), IFirst::IID, first);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->first(), 11);
}
