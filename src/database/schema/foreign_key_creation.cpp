/*
 * Builds and runs the statement that adds one foreign key, in the form that MySQL, PostgreSQL or
 * the MS family accepts. CreateForeignKey first turns zero references into NULL. It then asks
 * ForeignKeyStatement for the lines, unless MySQL already has the key. An empty text, as for any
 * other dialect, runs nothing. The action helpers turn action codes into words.
 */
#include "database/schema/foreign_key_creation.h"

#include "database/schema/schema_builder.h"
#include "database/schema/sql_lines.h"

namespace tunox {

// Any other code gives an empty name.
std::string ForeignKeyActionName(TDbForeignKey action) {
    switch (action) {
        case dbfkNoAction:
            return "NO ACTION";
        case dbfkRestrict:
            return "RESTRICT";
        case dbfkSetNull:
            return "SET NULL";
        case dbfkSetDefault:
            return "SET DEFAULT";
        case dbfkCascade:
            return "CASCADE";
        default:
            return "";
    }
}

std::string OnUpdateText(TDbForeignKey action) {
    const std::string name = ForeignKeyActionName(action);
    // For example, dbfkSetNull gives " OnUpdate=SET NULL", and a code with no name gives the empty
    // string, with no label.
    return name.empty() ? name : " OnUpdate=" + name;
}

std::string OnDeleteText(TDbForeignKey action) {
    const std::string name = ForeignKeyActionName(action);
    return name.empty() ? name : " OnDelete=" + name;
}

std::string ForeignKeyName(const std::string& table, const std::string& column) {
    // For example, bauteilkiste and Kiste_ID_Old give bauteilkiste_Kiste_ID_Old_fkey; MySQL and
    // PostgreSQL use it as the constraint name.
    return table + "_" + column + "_fkey";
}

namespace {

// True when a FOREIGN KEY constraint of that name exists in the current
// database (not in other databases of the server).
bool MySQLForeignKeyExists(TZQuery& query, const std::string& keyName) {
    // The lines are added one by one to the text that SetFirstLine starts, forming a single WHERE
    // clause whose conditions are joined by AND.
    SetFirstLine(query, "SELECT * FROM information_schema.TABLE_CONSTRAINTS WHERE");
    query.SQL.Add(" CONSTRAINT_SCHEMA = DATABASE() AND ");
    query.SQL.Add(" CONSTRAINT_NAME   = '" + keyName + "' AND ");
    query.SQL.Add(" CONSTRAINT_TYPE   = 'FOREIGN KEY'");
    query.Open();
    const bool exists = !query.IsEmpty();
    query.Close();
    return exists;
}

}  // namespace

std::vector<std::string> ForeignKeyStatement(const std::string& table, const std::string& column,
                                             const std::string& refTable, const std::string& refColumn,
                                             TDbForeignKey onUpdate, TDbForeignKey onDelete, TDbType dbType) {
    const std::string keyName = ForeignKeyName(table, column);
    std::vector<std::string> lines;
    if (dbType == dbtMySQL) {
        lines.push_back("ALTER TABLE " + BackQuoted(table) + " ADD CONSTRAINT " + BackQuoted(keyName));
        lines.push_back(" FOREIGN KEY (" + BackQuoted(column) + ") REFERENCES " + BackQuoted(refTable) + " (" +
                        BackQuoted(refColumn) + ")");
        // dbfkNone leaves the clause out, so the server's own default action applies.
        if (onUpdate != dbfkNone) lines.push_back(" ON UPDATE " + ForeignKeyActionName(onUpdate));
        if (onDelete != dbfkNone) lines.push_back(" ON DELETE " + ForeignKeyActionName(onDelete));
    } else if (dbType == dbtPostgreSQL) {
        // A code block whose own condition decides, so a second build adds
        // nothing; ILIKE because the server keeps the bare name in lower case.
        lines.push_back("DO $do$ BEGIN");
        lines.push_back("IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname ILIKE '" + keyName + "') THEN");
        lines.push_back("ALTER TABLE " + table);
        lines.push_back("ADD CONSTRAINT " + keyName);
        lines.push_back("FOREIGN KEY (" + column + ") REFERENCES " + refTable + " (" + refColumn + ")");
        if (onUpdate != dbfkNone) lines.push_back("ON UPDATE " + ForeignKeyActionName(onUpdate));
        if (onDelete != dbfkNone) lines.push_back("ON DELETE " + ForeignKeyActionName(onDelete));
        // Ends the ALTER TABLE inside the block, before END IF.
        lines.push_back(";");
        lines.push_back("END IF;");
        lines.push_back("END $do$;");
    } else if (IsMsFamily(dbType)) {
        lines.push_back("ALTER TABLE " + table);
        // No constraint name is given here, so the server names the key itself; the existence test
        // sits inside the statement.
        lines.push_back(" ADD FOREIGN KEY IF NOT EXISTS (" + column + ")");
        lines.push_back(" REFERENCES " + refTable + " (" + refColumn + ")");
        if (onUpdate != dbfkNone) lines.push_back(" ON UPDATE " + ForeignKeyActionName(onUpdate));
        if (onDelete != dbfkNone) lines.push_back(" ON DELETE " + ForeignKeyActionName(onDelete));
    }
    // Any other dialect gets no lines.
    return lines;
}

void CreateForeignKey(TZQuery& query, const std::string& table, const std::string& column, const std::string& refTable,
                      const std::string& refColumn, TDbForeignKey onUpdate, TDbForeignKey onDelete, TDbType dbType) {
    // Needed only for the MySQL existence check.
    const std::string keyName = ForeignKeyName(table, column);

    // 0 stands for "no reference" in the application's rows; the key would
    // refuse it, NULL it accepts.
    Exec(query, "UPDATE " + table + " SET " + column + "= NULL WHERE " + column + "=0");

    // On MySQL, an existing key leaves the text empty, so nothing is run a second time.
    if (dbType == dbtMySQL && MySQLForeignKeyExists(query, keyName))
        query.SQL.Clear();
    else
        SetLines(query.SQL, ForeignKeyStatement(table, column, refTable, refColumn, onUpdate, onDelete, dbType));
    // The UPDATE above runs on every dialect, even where no key follows.
    if (!query.StatementText().empty()) ExecQuery(query);
}

}  // namespace tunox
