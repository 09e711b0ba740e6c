#pragma once
// The functions of FreeTDS's DB-Library (libsybdb) that the driver calls,
// looked up once when the library is loaded. The types come from the
// official header.
//
// DB-Library keeps process-wide state: dbinit/dbexit and one error and one
// message handler for all connections. The API object owns that state: it
// initialises the library and installs the handlers when loaded, and ends
// it when the last connection over it goes. The handlers pass each message
// to the connection it concerns (through the DBPROCESS's user data), or,
// while a connection is being opened, to the one being opened.

#include <sybdb.h>

#include <memory>
#include <string>

#include "dbaccess/drivers/shared_library.h"

namespace tunox {

// Where the handlers write the messages of one connection.
struct TdsMessages {
    std::string lastError;
    // The number of the first message in lastError: the server's msgno or
    // DB-Library's own error number; 0 while lastError is empty.
    int lastErrorNumber = 0;
    void Clear() {
        lastError.clear();
        lastErrorNumber = 0;
    }
    // Put before DB-Library's own "connection timed out": which limit ran
    // out, and the property that sets it.
    std::string timeoutReason;
};

struct FreeTdsApi {
    explicit FreeTdsApi(std::unique_ptr<SharedLibrary> loaded);
    ~FreeTdsApi();
    FreeTdsApi(const FreeTdsApi&) = delete;
    FreeTdsApi& operator=(const FreeTdsApi&) = delete;

    std::unique_ptr<SharedLibrary> library;
    decltype(&::dbinit) init;
    decltype(&::dbexit) exit;
    decltype(&::dberrhandle) errhandle;
    decltype(&::dbmsghandle) msghandle;
    decltype(&::dblogin) login;
    decltype(&::dbloginfree) loginfree;
    decltype(&::dbsetlname) setlname;
    decltype(&::dbsetlversion) setlversion;
    decltype(&::dbsetlogintime) setlogintime;
    decltype(&::dbsetopt) setopt;
    decltype(&::tdsdbopen) open;
    decltype(&::dbclose) close;
    decltype(&::dbsetuserdata) setuserdata;
    decltype(&::dbgetuserdata) getuserdata;
    decltype(&::dbcmd) cmd;
    decltype(&::dbsqlexec) sqlexec;
    decltype(&::dbresults) results;
    decltype(&::dbnextrow) nextrow;
    decltype(&::dbcancel) cancel;
    decltype(&::dbcount) count;
    decltype(&::dbnumcols) numcols;
    decltype(&::dbcolname) colname;
    decltype(&::dbcoltype) coltype;
    decltype(&::dbcollen) collen;
    decltype(&::dbdata) data;
    decltype(&::dbdatlen) datlen;
    decltype(&::dbconvert) convert;
};

// While a connection is opened no DBPROCESS exists yet: its messages go here.
// Set for the duration of one open; single-threaded like the whole layer.
void SetOpeningConnectionMessages(TdsMessages* messages);

}  // namespace tunox
