#pragma once

#include "Exceptions.h"
#include "Interfaces.h"

#include <QtGlobal>
#include <memory>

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
    Q_ASSERT_X(iid == T::IID, "castInterface", "iid does not identify the target interface");
    std::shared_ptr<void> view = source->queryInterface(iid);
    if (!view)
        throw Exception(QStringLiteral("Invalid cast to %1").arg(iid.toString()));
    intf = std::static_pointer_cast<T>(view);
}
