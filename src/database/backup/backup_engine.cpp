#include "database/backup/backup_engine.h"

#include <iostream>
#include <string>

#include "database/access_protocol.h"
#include "database/backup/backup_status_record.h"
#include "database/backup/source_snapshot.h"
#include "database/backup/table_copy.h"
#include "database/backup/table_copy_pipeline.h"
#include "database/backup/version_check.h"
#include "database/catalogue_queries.h"
#include "database/connection_preparation.h"
#include "database/module_state.h"
#include "database/schema/deferred_indexes.h"
#include "database/schema/schema_builder.h"
#include "database/schema/sql_lines.h"
#include "util/exception.h"
#include "util/interruption.h"
#include "util/message_text.h"
#include "util/temporary_backup_file.h"

namespace tunox {

namespace {

void PrintLines(const TStringList& lines) {
    for (const auto& line : lines) std::cout << line.text << '\n';
    std::cout.flush();
}

// Prints an expected failure and records it in the connected source; false,
// for CreateBackup to answer.
bool ReportFailure(const TStringList& lines) {
    PrintLines(lines);
    WriteBackupRecord(bsFailed, &lines);
    return false;
}

// A connect failure's message as the one line that its group has room for,
// without the password.
std::string ReportedMessage(const Exception& e) {
    return SingleLine(RedactSecret(e.Message(), SourceConnection->Password));
}

bool ConnectSource(TStringList& failure) {
    try {
        SourceConnection->Connect();
        return true;
    } catch (const Exception& e) {
        failure.Add("Error: cannot connect to database (SQL-Server)!");
        failure.Add(CheckConnectionLine);
        failure.Add(" " + SourceConnection->Protocol + ":" + SourceConnection->HostName + ":" +
                    std::to_string(SourceConnection->Port) + ":" + SourceConnection->User);
        failure.Add(" " + ReportedMessage(e));
        return false;
    }
}

void AddBackupFileConnectFailure(const std::string& message, TStringList& failure) {
    failure.Add("Error: cannot connect to database (SQLite)!");
    failure.Add(CheckConnectionLine);
    failure.Add(" " + message);
}

// Opens the backup connection on the temporary file that becomes the
// backup once it is complete.
bool ConnectBackupFile(const TemporaryBackupFile& file, TStringList& failure) {
    try {
        BackupConnection->Database = file.Path();
        BackupConnection->Connect();
        // SQLite opens by name: the name must still lead to the file made
        // for this run, not to one that somebody put in its place.
        if (!file.StillOurs()) throw Exception("\"" + file.Path() + "\" was replaced");
        return true;
    } catch (const Exception& e) {
        AddBackupFileConnectFailure(ReportedMessage(e), failure);
        return false;
    }
}

// Gives the complete backup its name. A failure (the folder gone, the disk
// failing at the flush) is a failed backup.
bool SaveBackupFile(TemporaryBackupFile& file, TStringList& failure) {
    std::string reason;
    if (file.Commit(&reason)) return true;
    failure.Add("Error: Cannot save the backup file \"" + BackupFileName + "\": " + reason);
    return false;
}

// Opens the one exclusive transaction in which the backup file is built,
// so that no foreign key or check constraint stops a row that goes in as
// the source holds it, and drops the catalogue's tables, last to first, so
// that the schema is built where no table of those names stands.
void BeginBackupTransaction() {
    Exec(*BackupQuery, "BEGIN EXCLUSIVE TRANSACTION");
    Exec(*BackupQuery, "PRAGMA foreign_keys = off");
    Exec(*BackupQuery, "PRAGMA ignore_check_constraints = 1");
    for (int i = TableList->Count() - 1; i >= 0; --i)
        Exec(*BackupQuery, "DROP TABLE IF EXISTS " + BackQuoted((*TableList)[i]));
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
        ThrowIfInterrupted();
        const std::string& table = (*TableList)[i];
        plan.push_back({table, BackupColumns(*BackupQuery, table)});
    }
    return plan;
}

// Copies every table; each table's indexes are made once its rows are in.
// The source's snapshot ends as soon as its last row has been read: the
// writer's remaining work (the last rows, the indexes) keeps no transaction
// open on the source, which a server may end after an idle while.
void CopyAllTables(DeferredIndexes& indexes) {
    {
        TableCopyPipeline pipeline(PlanTableCopies(), *SourceQuery, SourceDbType, kCopyQueueLimits,
                                   [] { EndSourceSnapshot(*SourceQuery, SourceDbType); });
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
    Exec(*BackupQuery, "PRAGMA ignore_check_constraints = 0");
    Exec(*BackupQuery, "PRAGMA foreign_keys = on");
}

}  // namespace

// How a step reports failure. A failure that a run must expect (a
// connection refused, the backup file not made, the source at another
// schema version, the complete file not saved) is handed back by its step
// as the lines that say what failed, with a false answer: the step itself
// prints nothing and records nothing. CreateBackup prints those lines and,
// once the source is connected, records them in its status record; then it
// answers false. Every other failure (a statement refused, a connection
// lost, an interruption) raises: the exception leaves CreateBackup, and the
// run reports it and records it through RecordBackupFailure, which reads
// in `progress` whether the run had recorded "started" and whether the
// backup already had its name. The line that WriteBackupRecord prints for a
// source without param is no failure: the run goes on.
bool CreateBackup(BackupProgress& progress) {
    if (BackupFileName.empty()) return false;

    SetAccessProtocols(*SourceConnection, *BackupConnection);
    BackupConnection->Catalog.clear();
    BackupConnection->Database = BackupFileName;
    PrepareConnection(*SourceConnection);
    PrepareConnection(*BackupConnection);

    TStringList failure;
    if (!ConnectSource(failure)) {
        // Not recorded: the record lives in the source.
        PrintLines(failure);
        return false;
    }

    // The backup is written under a temporary name (readable by its owner
    // alone: it holds the whole database) and renamed when complete; any
    // other way out removes it, once the backup connection is closed.
    TemporaryBackupFile file(BackupFileName, 0600);
    if (!file.Created()) {
        AddBackupFileConnectFailure(file.CreateError(), failure);
        return ReportFailure(failure);
    }
    file.CloseBeforeRemoving([] {
        BackupQuery->Close();
        BackupConnection->Disconnect();
    });
    if (!ConnectBackupFile(file, failure)) return ReportFailure(failure);
    if (!CheckSourceVersion(*SourceQuery, failure)) return ReportFailure(failure);

    WriteBackupRecord(bsStarted, nullptr);
    progress.startRecorded = true;
    // The status record stays outside the snapshot: it must reach the
    // source whatever becomes of the copy.
    BeginSourceSnapshot(*SourceQuery, SourceDbType, *TableList);

    BeginBackupTransaction();
    DetectMp3Table();
    DeferredIndexes indexes;
    CreateTables(*BackupQuery, dbtSQLite, &indexes);
    CopyAllTables(indexes);

    ThrowIfInterrupted();
    Exec(*BackupQuery, "COMMIT TRANSACTION");
    RestoreBackupPragmas();
    BackupConnection->Disconnect();
    ThrowIfInterrupted();
    if (!SaveBackupFile(file, failure)) return ReportFailure(failure);
    progress.backupNamed = true;

    WriteBackupRecord(bsFinished, nullptr);
    SourceConnection->Disconnect();
    return true;
}

void RecordBackupFailure(const BackupProgress& progress, const TStringList& lines) noexcept {
    // A failure before "started" leaves the record as it was; a complete
    // backup is no failed run.
    if (!progress.startRecorded || progress.backupNamed) return;
    if (SourceDbType == dbtSQLite || !SourceConnection || !SourceConnection->Connected()) return;
    try {
        // The table the copy was reading when it stopped is cancelled on the
        // server here, not read to its end before the record can go out.
        SourceQuery->Close();
        // A snapshot that the failure left open (and, on PostgreSQL, broken)
        // would take the record with it.
        AbandonSourceSnapshot(*SourceQuery, SourceDbType);
        WriteBackupRecordSilently(bsFailed, &lines);
    } catch (...) {
        // The source no longer answers; the failure has been reported.
    }
}

}  // namespace tunox
