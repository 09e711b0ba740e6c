#pragma once
// The application's tables as the benchmark generator sees them: each
// column with its generic type, length and NULL rule, which columns refer to
// which table, and an order in which every referred-to table is filled
// before the tables that refer to it.

#include <string>
#include <vector>

namespace tunox::bench {

enum class ColumnType { Integer, Varchar, Double, Text, Date, DateTime, Json, Blob };

struct ColumnModel {
    std::string name;
    ColumnType type = ColumnType::Integer;
    int length = 0;  // VARCHAR(n): n
    bool notNull = false;
    bool primaryKey = false;
    std::string references;  // the table that this column's ID refers to, or empty
};

struct TableModel {
    std::string name;
    std::vector<ColumnModel> columns;
};

// Every table that the schema builder creates (mp3 only when it would be
// created), taken from the tables' generic CREATE TABLE texts, with the
// foreign keys of the key catalogue (Foto_ID columns refer to foto).
std::vector<TableModel> ApplicationTables(bool withMp3);

// The tables in an order in which each table comes after every other table
// that it refers to; references of a table to itself are ignored.
std::vector<const TableModel*> FillOrder(const std::vector<TableModel>& tables);

}  // namespace tunox::bench
