#pragma once
// Copying the catalogue's tables from the source into the backup file with
// reading and writing overlapped: the source is read on a thread of its own
// while the calling thread writes the rows, so that the copy takes about as
// long as the slower of the two rather than both together.
//
// Who owns what across the thread boundary:
// - The reading thread owns the source query (and through it the source
//   connection) from construction until the reading ends (every table read,
//   a failure, or the pipeline abandoned) and is joined: nothing else may
//   touch the source connection in that time. It opens each table, converts
//   each row into the backup's column kinds by the field-copy rules, and
//   hands it over.
// - The calling thread (the writer) owns the backup query and connection,
//   the console output and everything else; it takes the rows off the queue
//   and appends them.
// - Rows cross as owned value records (CopyBatch, a batch of rows): moved
//   through the queue, never shared; blob content is moved, not copied.
//   Spent batches go back to the reader to be filled again. The queue is
//   the only state both threads touch, and it is guarded by its own lock.
// - A failure of the reading thread is kept and raised on the writing thread
//   when it reaches that point of the stream: for the writer, the copy fails
//   where it would have failed had it read the rows itself. A failure of
//   the writer abandons the queue, which stops the reader at its next row.
//   The destructor always joins the reader, waiting for a server call in
//   progress to return (the server drivers bound the wait with their
//   inactivity timeouts), so no thread outlives the pipeline.
//
// Single-threaded code stays single-threaded: the access layer is not made
// thread-safe; each of its objects is used by one thread at a time. The
// reading thread blocks the asynchronous signals, so that they are handled
// on the main thread, which writes the rows and checks for them.

#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "database/backup/row_queue.h"
#include "database/db_types.h"
#include "dbaccess/driver.h"
#include "dbaccess/query.h"

namespace tunox {

// One table to copy: its name as the catalogue spells it and its columns in
// the backup file.
struct TableCopyPlan {
    std::string table;
    std::vector<ColumnInfo> backupColumns;
};

// Enough rows in flight to keep both threads busy; the byte cap bounds the
// memory they hold (a larger row still passes, alone). A batch closes at
// kBatchRows rows or once its values reach kBatchBytes.
inline constexpr QueueLimits kCopyQueueLimits{4096, 4 * 1024 * 1024};
inline constexpr std::size_t kBatchRows = 256;
inline constexpr std::size_t kBatchBytes = 256 * 1024;

class TableCopyPipeline {
public:
    // Starts reading the tables of `plan`, in its order, through `source`.
    // `afterLastRow`, when given, runs on the reading thread as soon as the
    // last row of the last table has been read, before that table's last
    // rows are handed over (with an empty plan: once, at the start): the
    // source's part is then done, whatever the writer still has to do. It
    // does not run when the reading fails or is abandoned; its failure is
    // the reading's.
    TableCopyPipeline(std::vector<TableCopyPlan> plan, TZQuery& source, TDbType sourceType,
                      QueueLimits limits = kCopyQueueLimits, std::function<void()> afterLastRow = {});
    // Abandons the queue and waits for the reading thread. Never throws.
    ~TableCopyPipeline();
    TableCopyPipeline(const TableCopyPipeline&) = delete;
    TableCopyPipeline& operator=(const TableCopyPipeline&) = delete;

    // Writer side: appends the rows of the plan's next table, `table`,
    // through `backup`. Raises the reading thread's failure when the stream
    // ends in one.
    void WriteNextTable(TZQuery& backup, const std::string& table);
    // Writer side, after the last table: waits for the reading thread.
    void Finish();

private:
    void ReadAllTables() noexcept;
    void ReadTable(const TableCopyPlan& plan, bool last);
    [[noreturn]] void RaiseReadFailure();

    const std::vector<TableCopyPlan> plan_;
    TZQuery& source_;
    const TDbType sourceType_;
    const std::function<void()> afterLastRow_;
    RowQueue queue_;
    std::size_t nextTable_ = 0;       // writer side: the next table to write
    std::exception_ptr readFailure_;  // set by the reader before it finishes the input
    bool abandoned_ = false;          // reader side: the writer gave up
    std::thread reader_;              // last: started once everything above exists
};

}  // namespace tunox
