/*
 * Keeps the driver connection and the list of queries bound to it. Disconnect closes those queries
 * before the driver goes, and the destructor unbinds them so none keeps a dangling connection.
 */
#include "dbaccess/connection.h"

#include <algorithm>

#include "dbaccess/database_error.h"
#include "dbaccess/driver.h"
#include "dbaccess/query.h"

namespace tunox {

TZConnection::TZConnection() = default;

TZConnection::~TZConnection() {
    Disconnect();
    // Copy first: unbinding a query removes it from the list.
    const std::vector<TZQuery*> queries = queries_;
    for (TZQuery* query : queries) query->SetConnection(nullptr);
}

void TZConnection::Connect() {
    // Connecting twice keeps the open driver; settings changed since then are not read.
    if (driver_) return;
    driver_ = OpenDriverConnection(*this);
}

void TZConnection::Disconnect() {
    if (!driver_) return;
    for (TZQuery* query : queries_) query->Close();
    driver_.reset();
}

DriverConnection& TZConnection::Driver() {
    if (!driver_) throw EDatabaseError("Database connection is not connected");
    return *driver_;
}

std::string TZConnection::ServerVersion() { return Driver().ServerVersion(); }

void TZConnection::Attach(TZQuery* query) {
    // A query bound twice stays listed once.
    if (std::find(queries_.begin(), queries_.end(), query) == queries_.end()) queries_.push_back(query);
}

void TZConnection::Detach(TZQuery* query) { std::erase(queries_, query); }

}  // namespace tunox
