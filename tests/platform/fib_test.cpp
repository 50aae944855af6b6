// labels: db
#include "TestServer.h"

#include <gtest/gtest.h>

// Checks that the shared test server starts, that a new POS database takes an insert, and that a
// config database takes a system_cfg row after a reset.
TEST(TestServerTest, StartsAndMakesDatabases) {
    TestServer& s = TestServer::instance();
    const QString pos = s.createPosDatabase();
    s.exec(pos, QStringLiteral("insert into invent (id_invent, invent_name) values (1, 'Гриль')"));
    s.resetConfig();
    s.exec(s.configConnectionString(), QStringLiteral("insert into system_cfg (cfg_tree, cfg_class, cfg_key, cfg_value) values ('a','global','k','v')"));
}
