/*
 * Wraps the SQLite C calls so that result codes become StoreErrors and handles are released by
 * destructors. A Statement is prepared once, bound, then stepped, and its columns are read while
 * step has returned true. The connection is borrowed throughout: nothing here opens or closes it,
 * and it must outlive the statements and transactions made on it.
 */
#include "app/store/database.h"

#include <sqlite3.h>

bool isDamageCode(int code)
{
    // Extended result codes keep the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779,
    // and 779 & 0xff is 11, SQLITE_CORRUPT.
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

void throwSQLiteError(sqlite3* connection, int code, std::string_view doing)
{
    // The connection's message describes its latest call, so this must run before anything else
    // uses the connection.
    std::string message = std::string(doing) + ": " + (connection ? sqlite3_errmsg(connection) : sqlite3_errstr(code));
    throw StoreError(message, isDamageCode(code) ? StoreError::Kind::damaged : StoreError::Kind::failed);
}

Statement::Statement(sqlite3* connection, std::string_view sql)
    : connection(connection)
{
    int code = sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    if (code != SQLITE_OK)
        throwSQLiteError(connection, code, "preparing a query");
}

Statement::~Statement()
{
    sqlite3_finalize(statement);
}

Statement& Statement::bind(int index, std::int64_t value)
{
    if (int code = sqlite3_bind_int64(statement, index, value); code != SQLITE_OK)
        throwSQLiteError(connection, code, "binding a value");
    return *this;
}

Statement& Statement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so callers may bind a temporary string.
    if (int code = sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8); code != SQLITE_OK)
        throwSQLiteError(connection, code, "binding a value");
    return *this;
}

Statement& Statement::bind(int index, std::nullopt_t)
{
    if (int code = sqlite3_bind_null(statement, index); code != SQLITE_OK)
        throwSQLiteError(connection, code, "binding a value");
    return *this;
}

Statement& Statement::bind(int index, const std::string& text)
{
    // Without this overload a std::string would convert equally well to a string_view and to an
    // optional, and the call would be ambiguous.
    return bind(index, std::string_view(text));
}

Statement& Statement::bind(int index, std::optional<std::int64_t> value)
{
    return value ? bind(index, *value) : bind(index, std::nullopt);
}

Statement& Statement::bind(int index, const std::optional<std::string>& text)
{
    return text ? bind(index, std::string_view(*text)) : bind(index, std::nullopt);
}

bool Statement::step()
{
    int code = sqlite3_step(statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    throwSQLiteError(connection, code, "reading or writing the database");
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    // Bound values survive a reset. The returned code only repeats an error of the last step,
    // which step has already thrown.
    sqlite3_reset(statement);
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(statement, column);
}

std::string Statement::text(int column) const
{
    const unsigned char* bytes = sqlite3_column_text(statement, column);
    if (!bytes)
        return {};
    // The byte count is asked for after the text, so it measures the UTF-8 form, and it keeps zero
    // bytes inside the text. NULL reads as "", which only isNull can tell apart.
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(statement, column) == SQLITE_NULL;
}

void execute(sqlite3* connection, const std::string& sql)
{
    if (int code = sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, nullptr); code != SQLITE_OK)
        throwSQLiteError(connection, code, "setting up the database");
}

WriteTransaction::WriteTransaction(sqlite3* connection)
    : connection(connection)
{
    if (int code = sqlite3_exec(connection, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); code != SQLITE_OK)
        throwSQLiteError(connection, code, "waiting for the database's write lock");
}

WriteTransaction::~WriteTransaction()
{
    // The result is ignored because a destructor must not throw, least of all while another
    // exception is unwinding.
    if (open)
        sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
}

void WriteTransaction::commit()
{
    if (int code = sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr); code != SQLITE_OK)
        throwSQLiteError(connection, code, "saving a change");
    // Cleared only after success, so a failed commit is still rolled back by the destructor.
    open = false;
}

std::int64_t lastInsertedRow(sqlite3* connection)
{
    // The value belongs to the connection, not to a statement, so read it before another insert
    // runs.
    return sqlite3_last_insert_rowid(connection);
}

std::int64_t changedRows(sqlite3* connection)
{
    // Counts only rows the latest statement changed directly; those removed by ON DELETE CASCADE
    // are not included.
    return sqlite3_changes64(connection);
}
