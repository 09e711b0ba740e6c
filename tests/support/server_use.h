#pragma once
// Marks the test process as one that reaches a real MariaDB or PostgreSQL
// server. The test run (scripts/test.sh) runs a failed test a second time
// only when its output carries this mark: such a server can fail on its own
// (MariaDB 10.11 now and then crashes while catalogue queries meet DDL),
// while a test of the program alone that fails once has found a fault. The
// project's own TDS test server does not print it: it is deterministic, so
// a test that fails against it has found a fault as well.

namespace tunox::test {

// The mark that scripts/test.sh looks for in a failed test's output.
inline constexpr const char* kServerUseMark = "[ server   ] this test reaches a MariaDB or PostgreSQL server";

// Prints the mark on standard error, once per process.
void NoteServerUse();

}  // namespace tunox::test
