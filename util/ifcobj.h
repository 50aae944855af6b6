#pragma once

#include "Exceptions.h"
#include "Interfaces.h"

#include <QtGlobal>
#include <memory>
#include <type_traits>

// Views the object behind `instance` through the interface that `iid` names. `intf` is cleared first and
// stays null for a null instance; an object that does not offer the interface raises
// "Invalid cast to {...}". T must be the interface that iid identifies.
template <class T>
void castInterface(const IInterfacePtr& instance, const TGUID& iid, std::shared_ptr<T>& intf) {
    // Held locally: `instance` may alias `intf`, which is cleared before the query.
    const IInterfacePtr source = instance;
    intf.reset();
    if (!source)
        return;
    // An interface without an identifier of its own would inherit IInterface::IID and pass the check below.
    Q_ASSERT_X((std::is_same_v<T, IInterface> || &T::IID != &IInterface::IID), "castInterface",
               "the target interface has no identifier");
    Q_ASSERT_X(iid == T::IID, "castInterface", "iid does not identify the target interface");
    std::shared_ptr<void> view = source->queryInterface(iid);
    if (!view)
        throw Exception(QStringLiteral("Invalid cast to %1").arg(iid.toString()));
    intf = std::static_pointer_cast<T>(view);
}
