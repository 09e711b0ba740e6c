#include "database/backup_engine.h"

#include <iostream>

#include "database/access_protocol.h"
#include "database/backup_status_record.h"
#include "database/catalogue_queries.h"
#include "database/connection_preparation.h"
#include "database/deferred_indexes.h"
#include "database/incomplete_backup_guard.h"
#include "database/module_state.h"
#include "database/schema_builder.h"
#include "database/source_snapshot.h"
#include "database/table_copy.h"
#include "database/table_copy_pipeline.h"
#include "database/version_check.h"
#include "util/exception.h"
#include "util/message_text.h"

namespace tunox {

namespace {

constexpr const char* CheckConnectionLine = " Check the connection with Tunox and use the same INI file for backup.";

void PrintLines(const TStringList& lines) {
    for (const auto& line : lines) std::cout << line.text << '\n';
    std::cout.flush();
}

// Prints a failure after the source is connected and records it there.
void ReportFailure(const TStringList& lines) {
    PrintLines(lines);
    WriteBackupRecord(bsFailed, &lines);
}

void ExecuteOnBackup(const char* statement) {
    BackupQuery->SQL.Clear();
    BackupQuery->SQL.Add(statement);
    BackupQuery->ExecSQL();
}

// A connect failure's message as the one line that its group has room for,
// without the password.
std::string ReportedMessage(const Exception& e) {
    return SingleLine(RedactSecret(e.Message(), SourceConnection->Password));
}

bool ConnectSource() {
    try {
        SourceConnection->Connect();
        return true;
    } catch (const Exception& e) {
        std::cout << "Error: cannot connect to database (SQL-Server)!\n"
                  << CheckConnectionLine << "\n"
                  << " " << SourceConnection->Protocol << ":" << SourceConnection->HostName << ":"
                  << SourceConnection->Port << ":" << SourceConnection->User << "\n"
                  << " " << ReportedMessage(e) << std::endl;
        return false;
    }
}

bool ConnectBackupFile() {
    try {
        BackupConnection->Connect();
        return true;
    } catch (const Exception& e) {
        TStringList lines;
        lines.Add("Error: cannot connect to database (SQLite)!");
        lines.Add(CheckConnectionLine);
        lines.Add(" " + ReportedMessage(e));
        ReportFailure(lines);
        return false;
    }
}

// Opens the one exclusive transaction of the backup file and clears out
// every catalogue table that an earlier content may hold.
void BeginBackupTransaction() {
    ExecuteOnBackup("BEGIN EXCLUSIVE TRANSACTION");
    ExecuteOnBackup("PRAGMA foreign_keys = off");
    ExecuteOnBackup("PRAGMA ignore_check_constraints = 1");
    for (int i = TableList->Count() - 1; i >= 0; --i) {
        BackupQuery->SQL.Clear();
        BackupQuery->SQL.Add("DROP TABLE IF EXISTS `" + (*TableList)[i] + "`");
        BackupQuery->ExecSQL();
    }
}

void DetectMp3Table() {
    HasMp3Table = TableExists(*SourceQuery, "mp3", SourceDbType);
    if (!HasMp3Table) {
        const int index = TableList->IndexOf("mp3");
        if (index >= 0) TableList->Delete(index);
    }
}

// The tables in copy order (the catalogue from its last entry to its
// first), each with its columns in the backup file.
std::vector<TableCopyPlan> PlanTableCopies() {
    std::vector<TableCopyPlan> plan;
    for (int i = TableList->Count() - 1; i >= 0; --i) {
        const std::string& table = (*TableList)[i];
        plan.push_back({table, BackupColumns(*BackupQuery, table)});
    }
    return plan;
}

// Copies every table; each table's indexes are made once its rows are in.
void CopyAllTables(DeferredIndexes& indexes) {
    {
        TableCopyPipeline pipeline(PlanTableCopies(), *SourceQuery, SourceDbType);
        for (int i = TableList->Count() - 1; i >= 0; --i) {
            const std::string& table = (*TableList)[i];
            if (Verbose) std::cout << table << std::endl;
            pipeline.WriteNextTable(*BackupQuery, table);
            // Made while the reader goes on with the next table.
            indexes.CreateFor(*BackupQuery, table);
        }
        pipeline.Finish();
    }
    indexes.CreateRemaining(*BackupQuery);
    SourceQuery->Close();
    BackupQuery->Close();
}

void RestoreBackupPragmas() {
    ExecuteOnBackup("PRAGMA ignore_check_constraints = 0");
    ExecuteOnBackup("PRAGMA foreign_keys = on");
}

}  // namespace

bool CreateBackup() {
    if (BackupFileName.empty()) return false;

    SetAccessProtocols(*SourceConnection, *BackupConnection);
    BackupConnection->Catalog.clear();
    BackupConnection->Database = BackupFileName;
    PrepareConnection(*SourceConnection);
    PrepareConnection(*BackupConnection);

    if (!ConnectSource()) return false;

    // From here on, any way out short of a complete backup removes the file.
    IncompleteBackupGuard guard(*BackupConnection, *BackupQuery, BackupFileName);
    if (!ConnectBackupFile()) return false;
    {
        TStringList lines;
        if (!CheckSourceVersion(*SourceQuery, lines)) {
            ReportFailure(lines);
            return false;
        }
    }

    WriteBackupRecord(bsStarted, nullptr);
    // The status record stays outside the snapshot: it must reach the
    // source whatever becomes of the copy.
    BeginSourceSnapshot(*SourceQuery, SourceDbType);

    BeginBackupTransaction();
    DetectMp3Table();
    DeferredIndexes indexes;
    CreateTables(*BackupQuery, dbtSQLite, &indexes);
    CopyAllTables(indexes);

    EndSourceSnapshot(*SourceQuery, SourceDbType);
    ExecuteOnBackup("COMMIT TRANSACTION");
    guard.Keep();  // committed: the file is a complete backup
    RestoreBackupPragmas();

    WriteBackupRecord(bsFinished, nullptr);
    BackupConnection->Disconnect();
    SourceConnection->Disconnect();
    return true;
}

}  // namespace tunox
