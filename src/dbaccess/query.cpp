/*
 * Runs a query's SQL, walks its rows and posts single-row inserts and updates back to the table of
 * a single-table SELECT. Open prepares the statement with the parameters bound, creates one TField
 * per result column and points the row vector at their values, so each Fetch writes straight into
 * the fields. Append and Edit leave Browse mode. Post, or Next while editing, turns the assigned
 * or modified fields into an INSERT or an UPDATE assembled by StatementBuilder, and Cancel
 * restores the row. Close resets all state except the rows-affected count.
 */
#include "dbaccess/query.h"

#include <optional>
#include <utility>

#include "dbaccess/connection.h"
#include "dbaccess/database_error.h"
#include "dbaccess/driver.h"
#include "dbaccess/field_value_access.h"
#include "dbaccess/select_table.h"
#include "dbaccess/sql_parameters.h"
#include "util/text.h"

namespace tunox {

namespace {

enum class EditMode { Browse, Insert, Edit };

// The prepared INSERT of Append + Post, kept while the same columns are
// assigned so that copying a table prepares it once. The column and value
// lists are reused from row to row, so a row costs no allocation here.
struct CachedInsert {
    // The assigned columns the cached statement was built for; each post compares them with
    // `assigned`.
    std::vector<int> columns;
    std::unique_ptr<DriverStatement> statement;
    std::vector<int> assigned;       // the columns of the row being posted
    // Each entry points at a field's own value, so gathering them copies no data.
    std::vector<BoundValue> values;  // their values, in that order
};

}  // namespace

// Everything a query holds between Open and Close. The result is declared
// after the statement that produced it, so it goes first.
class QueryState {
public:
    bool active = false;
    std::unique_ptr<DriverStatement> statement;
    std::unique_ptr<DriverResult> result;
    std::vector<std::unique_ptr<TField>> fields;
    // Growing `fields` moves only the unique_ptrs, never the TFields, so these pointers stay valid
    // until Reset.
    std::vector<FieldValue*> row;  // the fields' values, in column order
    bool eof = true;
    bool empty = true;
    EditMode mode = EditMode::Browse;
    std::vector<FieldValue> parameters;  // bound while the result is read
    std::vector<FieldValue> original;    // the row as it was before Edit
    std::optional<SelectTable> table;
    CachedInsert insert;
    std::int64_t rowsAffected = 0;

    void Reset() {
        // The count outlives Close, so RowsAffected still reports the last ExecSQL or Post after
        // the query is closed.
        const std::int64_t rows = rowsAffected;
        // The insert statement, the result and then the statement are released in this order by
        // hand, because assigning a fresh state would replace the statement before the result that
        // came from it.
        insert = {};
        result.reset();
        statement.reset();
        *this = QueryState();
        rowsAffected = rows;
    }
};

namespace {

// The statement text in the driver's form, prepared, with the query's
// parameter values bound. `values` keeps the bound values alive.
std::unique_ptr<DriverStatement> PrepareWithParameters(DriverConnection& driver, const std::string& text,
                                                       const std::vector<TParam>& params,
                                                       std::vector<FieldValue>& values) {
    // The driver says whether a backslash escapes inside string literals, which changes where a
    // literal ends and so which names are placeholders.
    const ParsedStatement parsed = ParseParameters(text, driver.BackslashEscapesInStrings());
    values.clear();
    values.reserve(parsed.names.size());
    // Each placeholder gets its own value, so a name used twice gets two. The first param matching
    // it case-insensitively wins; a missing or Null param leaves the value NULL, and every value
    // is bound as text.
    for (const std::string& name : parsed.names) {
        FieldValue& value = values.emplace_back();
        for (const TParam& param : params) {
            if (!SameText(param.Name, name)) continue;
            if (!param.Null) value.SetText(param.Value);
            break;
        }
    }
    std::vector<BoundValue> bound;
    // Bound with ftUnknown, so the driver gets no column kind for parameters.
    for (const FieldValue& value : values) bound.push_back({&value, ftUnknown});
    auto statement = driver.PrepareParsed(parsed);
    statement->Bind(bound);
    return statement;
}

// Builds a statement of text and values; each call of Value() adds one
// value, which the driver binds (or writes as a literal when it cannot).
class StatementBuilder {
public:
    // `pieces` stays one longer than `names`: text before the first value, between values and
    // after the last.
    StatementBuilder() { statement_.pieces.emplace_back(); }
    StatementBuilder& Text(std::string_view text) {
        statement_.pieces.back() += text;
        return *this;
    }
    // Each value adds an empty name and starts a new text piece; the values are bound by position.
    StatementBuilder& Value(const BoundValue& value) {
        values_.push_back(value);
        statement_.names.emplace_back();
        statement_.pieces.emplace_back();
        return *this;
    }
    const ParsedStatement& Statement() const { return statement_; }
    const std::vector<BoundValue>& Values() const { return values_; }

private:
    ParsedStatement statement_;
    std::vector<BoundValue> values_;
};

}  // namespace

// connection_ starts null so SetConnection has nothing to detach.
TZQuery::TZQuery(TZConnection* connection) : connection_(nullptr), state_(std::make_unique<QueryState>()) {
    SetConnection(connection);
}

TZQuery::~TZQuery() {
    Close();
    if (connection_ != nullptr) connection_->Detach(this);
}

void TZQuery::SetConnection(TZConnection* connection) {
    // Closing first means no open result outlives the connection it came from.
    Close();
    if (connection_ != nullptr) connection_->Detach(this);
    connection_ = connection;
    if (connection_ != nullptr) connection_->Attach(this);
}

std::string TZQuery::StatementText() const {
    std::string text;
    // The SQL lines are joined with newlines, so SQL[0] "SELECT *" and SQL[1] "FROM t" give
    // "SELECT *\nFROM t".
    for (int i = 0; i < SQL.Count(); ++i) {
        if (i > 0) text += '\n';
        text += SQL[i];
    }
    return text;
}

TParam& TZQuery::ParamByName(std::string_view name) {
    // The lookup ignores case, and an absent name is created, so assigning to a new parameter
    // never fails.
    for (auto& param : params_)
        if (SameText(param.Name, name)) return param;
    TParam& param = params_.emplace_back();
    param.Name = std::string(name);
    return param;
}

DriverConnection& TZQuery::Driver() const {
    if (connection_ == nullptr) throw EDatabaseError("Query has no database connection");
    return connection_->Driver();
}

void TZQuery::ExecSQL() {
    Close();
    DriverConnection& driver = Driver();
    // The statement and its bound values are locals that go when ExecSQL returns, and the query
    // stays closed.
    std::vector<FieldValue> values;
    auto statement = PrepareWithParameters(driver, StatementText(), params_, values);
    state_->rowsAffected = statement->Execute();
}

void TZQuery::Open() {
    Close();
    DriverConnection& driver = Driver();
    QueryState& s = *state_;
    s.statement = PrepareWithParameters(driver, StatementText(), params_, s.parameters);
    try {
        s.result = s.statement->Open();
        for (const ColumnInfo& column : s.result->Columns()) {
            s.fields.push_back(std::make_unique<TField>(column.name, column.type));
            // A fresh field shows nothing, so this is its own value and Fetch fills it in place.
            s.row.push_back(&FieldValueAccess::Value(*s.fields.back()));
        }
        s.active = true;
        // The first row is fetched at once, so Eof and IsEmpty are known right after Open; an
        // empty result leaves both true.
        s.eof = !s.result->Fetch(s.row);
        s.empty = s.eof;
    } catch (...) {
        // Any failure after preparing resets the state, so a half-opened query never reads as
        // active.
        s.Reset();
        throw;
    }
}

void TZQuery::Close() { state_->Reset(); }

bool TZQuery::Active() const { return state_->active; }
bool TZQuery::IsEmpty() const { return !state_->active || state_->empty; }
bool TZQuery::Eof() const { return !state_->active || state_->eof; }

void TZQuery::Next() {
    QueryState& s = *state_;
    if (!s.active) throw EDatabaseError("Cannot move: the query is not open");
    // A pending insert or edit is posted before moving; if posting throws, the cursor stays on the
    // current row.
    if (s.mode != EditMode::Browse) Post();
    // Past the end, Next does nothing more.
    if (s.eof) return;
    if (!s.result->Fetch(s.row)) s.eof = true;
}

int TZQuery::FieldCount() const { return static_cast<int>(state_->fields.size()); }

// The fields belong to the query: the const forms find them, the others
// hand out the same fields for writing.
const TField& TZQuery::Fields(int index) const {
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError("Field index " + std::to_string(index) + " out of range");
    return *state_->fields[static_cast<std::size_t>(index)];
}

// The non-const forms reuse the const lookup and its range check, then cast back; the fields
// themselves are held non-const.
TField& TZQuery::Fields(int index) { return const_cast<TField&>(std::as_const(*this).Fields(index)); }

const TField& TZQuery::FieldByName(std::string_view name) const {
    if (const TField* field = FindField(name)) return *field;
    throw EDatabaseError("Field '" + std::string(name) + "' not found");
}

TField& TZQuery::FieldByName(std::string_view name) {
    return const_cast<TField&>(std::as_const(*this).FieldByName(name));
}

const TField* TZQuery::FindField(std::string_view name) const {
    for (const auto& field : state_->fields)
        if (SameText(field->FieldName(), name)) return field.get();
    return nullptr;
}

TField* TZQuery::FindField(std::string_view name) { return const_cast<TField*>(std::as_const(*this).FindField(name)); }

namespace {

void ResetFieldMarks(const std::vector<std::unique_ptr<TField>>& fields) {
    for (const auto& field : fields) {
        FieldValueAccess::SetAssigned(*field, false);
        FieldValueAccess::SetModified(*field, false);
    }
}

}  // namespace

void TZQuery::Append() {
    if (IsReadOnly()) throw EDatabaseError("Cannot modify a read-only query");
    // A closed query is opened first, so there are fields to assign into.
    if (!state_->active) Open();
    QueryState& s = *state_;
    if (s.mode != EditMode::Browse) Post();
    // The table is derived from the statement text once and kept until Close.
    if (!s.table) s.table = TableOfSelect(StatementText());
    if (!s.table) throw EDatabaseError("Cannot insert: the query is no single-table SELECT");
    // Every field starts NULL and unassigned, so columns the caller leaves alone are left out of
    // the INSERT.
    for (const auto& field : s.fields) FieldValueAccess::Value(*field).SetNull();
    ResetFieldMarks(s.fields);
    s.mode = EditMode::Insert;
}

void TZQuery::Edit() {
    if (IsReadOnly()) throw EDatabaseError("Cannot modify a read-only query");
    QueryState& s = *state_;
    if (!s.active || s.eof) throw EDatabaseError("Cannot edit: the query has no current row");
    // A second Edit is a no-op; an open insert is posted before editing starts.
    if (s.mode == EditMode::Edit) return;
    if (s.mode == EditMode::Insert) Post();
    if (!s.table) s.table = TableOfSelect(StatementText());
    if (!s.table) throw EDatabaseError("Cannot update: the query is no single-table SELECT");
    s.original.clear();
    // The copy serves twice: the UPDATE finds the row by its old key, and Cancel restores the row
    // from it.
    for (const auto& field : s.fields) s.original.push_back(FieldValueAccess::Value(*field));
    ResetFieldMarks(s.fields);
    s.mode = EditMode::Edit;
}

void TZQuery::Post() {
    QueryState& s = *state_;
    if (s.mode == EditMode::Insert) {
        PostInsert();
    } else if (s.mode == EditMode::Edit) {
        PostUpdate();
    } else {
        return;
    }
    // This is reached only after a post that did not throw; on a throw the mode and marks stay, so
    // the caller can correct the row and post again.
    ResetFieldMarks(s.fields);
    s.original.clear();
    s.mode = EditMode::Browse;
}

void TZQuery::PostInsert() {
    QueryState& s = *state_;
    DriverConnection& driver = Driver();
    // The cached vector is reused, so once it has capacity a row costs no allocation.
    std::vector<int>& columns = s.insert.assigned;
    columns.clear();
    for (std::size_t i = 0; i < s.fields.size(); ++i)
        if (FieldValueAccess::Assigned(*s.fields[i])) columns.push_back(static_cast<int>(i));

    // The statement is built and prepared only when the assigned columns change.
    if (!s.insert.statement || s.insert.columns != columns) {
        StatementBuilder builder;
        builder.Text("INSERT INTO ").Text(s.table->asWritten);
        // With no column assigned, the driver's clause for a row of defaults is used.
        if (columns.empty()) {
            builder.Text(driver.DefaultValuesClause());
        } else {
            builder.Text(" (");
            for (std::size_t n = 0; n < columns.size(); ++n) {
                if (n > 0) builder.Text(", ");
                builder.Text(driver.QuoteIdentifier(s.fields[static_cast<std::size_t>(columns[n])]->FieldName()));
            }
            builder.Text(") VALUES (");
            for (std::size_t n = 0; n < columns.size(); ++n) {
                if (n > 0) builder.Text(", ");
                const TField& field = *s.fields[static_cast<std::size_t>(columns[n])];
                // These values only shape the statement; the values bound are gathered again below
                // for every row.
                builder.Value({&FieldValueAccess::Value(field), field.DataType()});
            }
            builder.Text(")");
        }
        // The old statement is released before the new one is prepared, so two never exist at
        // once.
        s.insert.statement.reset();
        s.insert.statement = driver.PrepareParsed(builder.Statement());
        s.insert.columns = columns;
    }
    std::vector<BoundValue>& values = s.insert.values;
    values.clear();
    for (int column : columns) {
        const TField& field = *s.fields[static_cast<std::size_t>(column)];
        values.push_back({&FieldValueAccess::Value(field), field.DataType()});
    }
    s.insert.statement->Bind(values);
    s.rowsAffected = s.insert.statement->Execute();
}

void TZQuery::PostUpdate() {
    QueryState& s = *state_;
    DriverConnection& driver = Driver();
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < s.fields.size(); ++i)
        if (FieldValueAccess::Modified(*s.fields[i])) changed.push_back(i);
    // An edit that changed nothing sends no UPDATE and leaves rowsAffected as it was.
    if (changed.empty()) return;

    const std::vector<std::string> key = driver.PrimaryKeyColumns(s.table->asWritten, s.table->name);
    if (key.empty()) throw EDatabaseError("Cannot update table " + s.table->name + ": it has no primary key");
    std::vector<std::size_t> keyFields;
    for (const std::string& column : key) {
        TField* field = FindField(column);
        if (field == nullptr)
            throw EDatabaseError("Cannot update table " + s.table->name + ": key column " + column +
                                 " is not in the query");
        // The key field's index is found by identity; FindField matches ignoring case and returns
        // the first such field.
        for (std::size_t i = 0; i < s.fields.size(); ++i)
            if (s.fields[i].get() == field) keyFields.push_back(i);
    }

    StatementBuilder builder;
    builder.Text("UPDATE ").Text(s.table->asWritten).Text(" SET ");
    for (std::size_t n = 0; n < changed.size(); ++n) {
        const TField& field = *s.fields[changed[n]];
        if (n > 0) builder.Text(", ");
        builder.Text(driver.QuoteIdentifier(field.FieldName()))
            .Text(" = ")
            .Value({&FieldValueAccess::Value(field), field.DataType()});
    }
    builder.Text(" WHERE ");
    for (std::size_t n = 0; n < keyFields.size(); ++n) {
        const TField& field = *s.fields[keyFields[n]];
        if (n > 0) builder.Text(" AND ");
        builder.Text(driver.QuoteIdentifier(field.FieldName()))
            .Text(" = ")
            .Value({&s.original[keyFields[n]], field.DataType()});
    }

    auto statement = driver.PrepareParsed(builder.Statement());
    statement->Bind(builder.Values());
    const std::int64_t rows = statement->Execute();
    s.rowsAffected = rows;
    // With zero or several rows changed, this throws after rowsAffected is stored, and the query
    // stays in Edit mode because Post never reaches its reset.
    if (rows != 1)
        throw EDatabaseError("Update of table " + s.table->name + " changed " + std::to_string(rows) +
                             " rows instead of exactly one");
}

void TZQuery::Cancel() {
    QueryState& s = *state_;
    if (s.mode == EditMode::Edit)
        for (std::size_t i = 0; i < s.fields.size(); ++i) FieldValueAccess::Value(*s.fields[i]) = s.original[i];
    ResetFieldMarks(s.fields);
    s.original.clear();
    s.mode = EditMode::Browse;
}

std::int64_t TZQuery::RowsAffected() const { return state_->rowsAffected; }

}  // namespace tunox
