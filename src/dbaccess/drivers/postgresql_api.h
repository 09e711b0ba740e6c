/*
 * Holds the libpq functions that the PostgreSQL driver calls, as pointers into the library that it
 * owns. Each pointer is typed with decltype of the libpq-fe.h declaration, so a call through it is
 * checked against the official signature at compile time. The constructor sets every pointer. The
 * pointers have no initializers of their own, so the struct is usable only once the constructor
 * has run.
 */
#pragma once
// The functions of libpq that the PostgreSQL driver calls, looked up once
// when the library is loaded. The types come from the official header.

#include <libpq-fe.h>

#include <memory>
#include <string>

#include "dbaccess/drivers/shared_library.h"

namespace tunox {

struct PostgresApi {
    explicit PostgresApi(std::unique_ptr<SharedLibrary> loaded);

    // Owns the library that the pointers below were found in. It is declared first so that it is
    // initialized before the constructor's lookups.
    std::unique_ptr<SharedLibrary> library;
    decltype(&::PQconnectdbParams) connectdbParams;
    decltype(&::PQconndefaults) conndefaults;
    decltype(&::PQconninfoFree) conninfoFree;
    decltype(&::PQstatus) status;
    decltype(&::PQserverVersion) serverVersion;
    decltype(&::PQerrorMessage) errorMessage;
    decltype(&::PQfinish) finish;
    decltype(&::PQsetNoticeProcessor) setNoticeProcessor;
    decltype(&::PQsendQuery) sendQuery;
    decltype(&::PQsendQueryParams) sendQueryParams;
    decltype(&::PQsendPrepare) sendPrepare;
    decltype(&::PQsendQueryPrepared) sendQueryPrepared;
    decltype(&::PQsendDescribePrepared) sendDescribePrepared;
    decltype(&::PQparameterStatus) parameterStatus;
    // In libpq this takes effect only when called right after a send and before the first
    // getResult.
    decltype(&::PQsetSingleRowMode) setSingleRowMode;
    decltype(&::PQgetResult) getResult;
    decltype(&::PQsocket) socket;
    decltype(&::PQconsumeInput) consumeInput;
    decltype(&::PQisBusy) isBusy;
    decltype(&::PQresultStatus) resultStatus;
    decltype(&::PQresultErrorMessage) resultErrorMessage;
    decltype(&::PQresultErrorField) resultErrorField;
    decltype(&::PQclear) clear;
    decltype(&::PQntuples) ntuples;
    decltype(&::PQnfields) nfields;
    decltype(&::PQfname) fname;
    decltype(&::PQftype) ftype;
    decltype(&::PQgetvalue) getvalue;
    decltype(&::PQgetlength) getlength;
    decltype(&::PQgetisnull) getisnull;
    decltype(&::PQcmdTuples) cmdTuples;
    decltype(&::PQgetCancel) getCancel;
    decltype(&::PQcancel) cancel;
    decltype(&::PQfreeCancel) freeCancel;
};

}  // namespace tunox
