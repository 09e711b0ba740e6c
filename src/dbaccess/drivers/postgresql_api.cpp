/*
 * Fills each PostgresApi function pointer by looking up the libpq entry point of that name in the
 * library that the struct takes over. The lookups run once, here. After that the driver calls
 * libpq only through these pointers.
 */
#include "dbaccess/drivers/postgresql_api.h"

namespace tunox {

// `library` is declared before the pointers, so it is already moved in when the body looks the
// names up through `l`.
PostgresApi::PostgresApi(std::unique_ptr<SharedLibrary> loaded) : library(std::move(loaded)) {
    const SharedLibrary& l = *library;
    l.Load(connectdbParams, "PQconnectdbParams");
    l.Load(conndefaults, "PQconndefaults");
    l.Load(conninfoFree, "PQconninfoFree");
    l.Load(status, "PQstatus");
    l.Load(serverVersion, "PQserverVersion");
    l.Load(errorMessage, "PQerrorMessage");
    l.Load(finish, "PQfinish");
    l.Load(setNoticeProcessor, "PQsetNoticeProcessor");
    // The asynchronous send functions. Their results are collected with getResult, polling through
    // socket, consumeInput and isBusy.
    l.Load(sendQuery, "PQsendQuery");
    l.Load(sendQueryParams, "PQsendQueryParams");
    l.Load(sendPrepare, "PQsendPrepare");
    l.Load(sendQueryPrepared, "PQsendQueryPrepared");
    l.Load(sendDescribePrepared, "PQsendDescribePrepared");
    l.Load(parameterStatus, "PQparameterStatus");
    l.Load(setSingleRowMode, "PQsetSingleRowMode");
    l.Load(getResult, "PQgetResult");
    l.Load(socket, "PQsocket");
    l.Load(consumeInput, "PQconsumeInput");
    l.Load(isBusy, "PQisBusy");
    l.Load(resultStatus, "PQresultStatus");
    l.Load(resultErrorMessage, "PQresultErrorMessage");
    l.Load(resultErrorField, "PQresultErrorField");
    l.Load(clear, "PQclear");
    l.Load(ntuples, "PQntuples");
    l.Load(nfields, "PQnfields");
    l.Load(fname, "PQfname");
    l.Load(ftype, "PQftype");
    l.Load(getvalue, "PQgetvalue");
    l.Load(getlength, "PQgetlength");
    l.Load(getisnull, "PQgetisnull");
    l.Load(cmdTuples, "PQcmdTuples");
    // In libpq these three go together. getCancel makes a cancel object from a live connection,
    // cancel sends the request, and freeCancel releases the object.
    l.Load(getCancel, "PQgetCancel");
    l.Load(cancel, "PQcancel");
    l.Load(freeCancel, "PQfreeCancel");
}

}  // namespace tunox
