/*
 * Loads DB-Library's functions, initialises the library and installs its process-wide error and
 * message handlers, which gather each message's text into the TdsMessages of the connection it
 * concerns. A handler finds them through the DBPROCESS's user data, read with the stored
 * dbgetuserdata, or else through the pointer set while a connection opens; with neither, the
 * message is dropped.
 */
#include "dbaccess/drivers/freetds_api.h"

#include <map>

#include "dbaccess/database_error.h"

namespace tunox {

namespace {

// The process-wide DB-Library state that the C handlers reach.
TdsMessages* openingConnection = nullptr;
// Set once dbinit succeeds and cleared by the destructor; while null, every message goes to
// openingConnection.
decltype(&::dbgetuserdata) getUserData = nullptr;

TdsMessages* MessagesOf(DBPROCESS* process) {
    if (process != nullptr && getUserData != nullptr)
        if (auto* messages = reinterpret_cast<TdsMessages*>(getUserData(process))) return messages;
    return openingConnection;
}

void Note(DBPROCESS* process, const std::string& text, int number) {
    TdsMessages* messages = MessagesOf(process);
    if (messages == nullptr) return;
    if (messages->lastError.empty()) messages->lastErrorNumber = number;
    // A failed login reports "connection failed" once per attempt; once says it.
    if (("\n" + messages->lastError + "\n").find("\n" + text + "\n") != std::string::npos) return;
    if (!messages->lastError.empty()) messages->lastError += "\n";
    messages->lastError += text;
}

int HandleError(DBPROCESS* process, int, int number, int osNumber, char* dbError, char* osError) {
    // "General SQL Server error: Check messages from the SQL Server" follows
    // each server error, whose own text is already noted.
    if (number == SYBESMSG) {
        const TdsMessages* messages = MessagesOf(process);
        // Dropped only when a server message is already noted; on its own, the general text stays
        // as the reason.
        if (messages != nullptr && !messages->lastError.empty()) return INT_CANCEL;
    }
    std::string text = dbError != nullptr ? dbError : "DB-Library error";
    // A timeout gets the connection's reason in front, e.g. "Timeout: the server sent nothing for
    // 600 seconds (query_timeout); " before DB-Library's own text.
    if (number == SYBETIME)
        if (const TdsMessages* messages = MessagesOf(process); messages != nullptr && !messages->timeoutReason.empty())
            text = messages->timeoutReason + "; " + text;
    // Without an operating-system error the text is "Success": no reason worth showing.
    if (osNumber > 0 && osError != nullptr && *osError != '\0') text += std::string(" (") + osError + ")";
    Note(process, text, number);
    // INT_CANCEL makes the failing DB-Library call return FAIL; the noted text then explains it.
    return INT_CANCEL;
}

int HandleMessage(DBPROCESS* process, DBINT number, int, int severity, char* text, char*, char*, int) {
    // Severity 10 and below is information ("Changed database context").
    if (severity > 10 && text != nullptr) Note(process, text, static_cast<int>(number));
    return 0;
}

}  // namespace

FreeTdsApi::FreeTdsApi(std::unique_ptr<SharedLibrary> loaded) : library(std::move(loaded)) {
    const SharedLibrary& l = *library;
    l.Load(init, "dbinit");
    l.Load(exit, "dbexit");
    l.Load(errhandle, "dberrhandle");
    l.Load(msghandle, "dbmsghandle");
    l.Load(login, "dblogin");
    l.Load(loginfree, "dbloginfree");
    l.Load(setlname, "dbsetlname");
    l.Load(setlversion, "dbsetlversion");
    l.Load(setlogintime, "dbsetlogintime");
    l.Load(setopt, "dbsetopt");
    l.Load(open, "tdsdbopen");
    l.Load(close, "dbclose");
    l.Load(setuserdata, "dbsetuserdata");
    l.Load(getuserdata, "dbgetuserdata");
    l.Load(cmd, "dbcmd");
    l.Load(sqlexec, "dbsqlexec");
    l.Load(results, "dbresults");
    l.Load(nextrow, "dbnextrow");
    l.Load(cancel, "dbcancel");
    l.Load(count, "dbcount");
    l.Load(numcols, "dbnumcols");
    l.Load(colname, "dbcolname");
    l.Load(coltype, "dbcoltype");
    l.Load(collen, "dbcollen");
    l.Load(data, "dbdata");
    l.Load(datlen, "dbdatlen");
    l.Load(convert, "dbconvert");
    // dbinit runs once per API object, which AcquireClientApi shares per library handle.
    if (init() == FAIL) throw EDatabaseError("DB-Library in \"" + library->File() + "\" could not be initialised");
    // The handlers receive only a DBPROCESS, so they read its user data through this stored
    // pointer.
    getUserData = getuserdata;
    errhandle(HandleError);
    msghandle(HandleMessage);
}

FreeTdsApi::~FreeTdsApi() {
    // After dbexit, a later message reaches only openingConnection, or is dropped when none is
    // set.
    exit();
    getUserData = nullptr;
}

void SetOpeningConnectionMessages(TdsMessages* messages) { openingConnection = messages; }

}  // namespace tunox
