#include "dbaccess/query.h"

#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "util/text.h"

namespace tunox {

class QueryState {};

namespace {
[[noreturn]] void NotAvailable() { throw EDatabaseError("Queries need a database driver"); }
}  // namespace

TZQuery::TZQuery(TZConnection* connection) : connection_(connection) {}
TZQuery::~TZQuery() = default;

void TZQuery::SetConnection(TZConnection* connection) {
    Close();
    connection_ = connection;
}

std::string TZQuery::StatementText() const {
    std::string text;
    for (int i = 0; i < SQL.Count(); ++i) {
        if (i > 0) text += '\n';
        text += SQL[i];
    }
    return text;
}

TParam& TZQuery::ParamByName(std::string_view name) {
    for (auto& param : params_)
        if (SameText(param.Name, name)) return param;
    TParam& param = params_.emplace_back();
    param.Name = std::string(name);
    return param;
}

void TZQuery::ExecSQL() { NotAvailable(); }
void TZQuery::Open() { NotAvailable(); }
void TZQuery::Close() { state_.reset(); }
bool TZQuery::Active() const { return state_ != nullptr; }
bool TZQuery::IsEmpty() const { return true; }
bool TZQuery::Eof() const { return true; }
void TZQuery::Next() { NotAvailable(); }
int TZQuery::FieldCount() const { return 0; }
TField& TZQuery::Fields(int) { NotAvailable(); }
TField& TZQuery::FieldByName(std::string_view name) {
    if (TField* field = FindField(name)) return *field;
    throw EDatabaseError("Field '" + std::string(name) + "' not found");
}
TField* TZQuery::FindField(std::string_view) { return nullptr; }
void TZQuery::Append() { NotAvailable(); }
void TZQuery::Edit() { NotAvailable(); }
void TZQuery::Post() { NotAvailable(); }
void TZQuery::Cancel() {}
std::int64_t TZQuery::RowsAffected() const { return 0; }

}  // namespace tunox
