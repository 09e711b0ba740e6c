// A server connection carries one statement at a time, so a result still
// streaming is read ahead when another statement needs the connection. The
// server may end that result with an error meanwhile (the query killed,
// the connection killed): the failure belongs to the result being read, and
// its own reader gets it, with the server's reason, after the rows that came
// before it. Neither the statement that asked for the connection nor a
// statement being freed (whose destructor must never throw) is blamed.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "dbaccess/query.h"
#include "support/query_helpers.h"
#include "support/server_engines.h"

namespace tunox {
namespace {

using test::ServerEngine;

struct Kill {
    const char* name;
    bool wholeConnection;  // else only the running statement
};

class ReadAheadFailure : public ::testing::TestWithParam<std::tuple<ServerEngine, Kill>> {
protected:
    const ServerEngine& Engine() const { return std::get<0>(GetParam()); }
    const Kill& KillKind() const { return std::get<1>(GetParam()); }
    bool IsPostgres() const { return Engine().envPrefix == "PG"; }

    // Whether the server has taken the kill of session `id`. KILL QUERY and
    // pg_cancel_backend mark the running statement (a flag, a signal) before
    // they return, and the session acts on the mark before it sends another
    // row: nothing to wait for. A killed connection shows, and is waited
    // for: MariaDB lists the session as "Killed" (or no longer), and a
    // terminated PostgreSQL backend leaves.
    bool ServerTookTheKill(TZConnection& monitor, const std::string& id) const {
        if (!KillKind().wholeConnection) return true;
        const std::string sql = IsPostgres()
                                    ? "SELECT COUNT(*) AS n FROM pg_stat_activity WHERE pid = " + id
                                    : "SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE ID = " + id +
                                          " AND COMMAND <> 'Killed'";
        for (int attempt = 0; attempt < 3000; ++attempt) {
            TZQuery query(&monitor);
            test::OpenSql(query, sql);
            if (query.Fields(0).AsInteger() == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

TEST_P(ReadAheadFailure, IsRaisedByTheReaderOfTheResultWithTheServersReason) {
    TZConnection connection, monitor;
    test::ConnectTo(connection, Engine());
    test::ConnectTo(monitor, Engine());
    std::string id;
    {
        TZQuery query(&connection);
        test::OpenSql(query, IsPostgres() ? "SELECT pg_backend_pid() AS id" : "SELECT CONNECTION_ID() AS id");
        id = query.Fields(0).AsString();
    }

    // `small` keeps a prepared statement while `big`, far larger than what
    // the sockets buffer, streams.
    TZQuery small(&connection), big(&connection);
    test::SetSql(small, "SELECT 1 AS one WHERE 1 = :P");
    small.ParamByName("P").SetAsString("1");
    small.Open();
    test::OpenSql(big, IsPostgres() ? "SELECT i, repeat('x', 1000) AS t FROM generate_series(1, 200000) i"
                                    : "SELECT seq, REPEAT('x', 1000) AS t FROM seq_1_to_200000");
    ASSERT_FALSE(big.Eof());

    {
        TZQuery kill(&monitor);
        if (IsPostgres())
            test::OpenSql(kill, std::string(KillKind().wholeConnection ? "SELECT pg_terminate_backend("
                                                                       : "SELECT pg_cancel_backend(") +
                                    id + ")");
        else
            test::Exec(kill, std::string(KillKind().wholeConnection ? "KILL CONNECTION " : "KILL QUERY ") + id);
    }
    ASSERT_TRUE(ServerTookTheKill(monitor, id)) << "the server never marked the session killed";

    // Freeing `small`'s statement reads `big` ahead (MariaDB): the failure
    // must not escape the destructor.
    small.Close();
    // Another statement: after a killed query the connection serves it;
    // after a killed connection it fails with a reason of its own.
    {
        TZQuery other(&connection);
        test::SetSql(other, "SELECT 2 AS two");
        if (KillKind().wholeConnection) {
            EXPECT_THROW(other.Open(), EDatabaseError);
        } else {
            other.Open();
            EXPECT_EQ(other.Fields(0).AsInteger(), 2);
        }
    }

    std::int64_t rows = 1;
    std::string reason;
    int code = 0;
    std::string sqlState;
    try {
        for (big.Next(); !big.Eof(); big.Next()) ++rows;
    } catch (const EDatabaseError& e) {
        reason = e.Message();
        code = e.ErrorCode();
        sqlState = e.SqlState();
    }
    EXPECT_GT(rows, 1) << "the rows read ahead come first";
    EXPECT_LT(rows, 200000);
    // A terminated PostgreSQL backend may close the connection before its
    // last message gets through the full socket: libpq then says so.
    std::vector<std::string> expected;
    if (IsPostgres() && KillKind().wholeConnection)
        expected = {"terminating connection due to administrator command", "server closed the connection unexpectedly"};
    else if (IsPostgres())
        expected = {"canceling statement due to user request"};
    else if (KillKind().wholeConnection)
        expected = {"(error "};
    else
        expected = {"Query execution was interrupted (error 1317)"};
    EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [&](const std::string& text) {
        return reason.find(text) != std::string::npos;
    })) << reason;
    // The code says the same: a terminated backend's SQLSTATE, unless the
    // connection closed before it came; a cancelled statement's; MariaDB's
    // error number of the lost connection or the interrupted query.
    if (IsPostgres() && KillKind().wholeConnection) {
        EXPECT_TRUE(sqlState == "57P01" || sqlState.empty()) << sqlState;
    } else if (IsPostgres()) {
        EXPECT_EQ(sqlState, "57014");
    } else if (KillKind().wholeConnection) {
        EXPECT_NE(code, 0);
    } else {
        EXPECT_EQ(code, 1317);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ReadAheadFailure,
                         ::testing::Combine(::testing::ValuesIn(test::ServerEngines()),
                                            ::testing::Values(Kill{"Query", false}, Kill{"Connection", true})),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + "_Kill" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace tunox
