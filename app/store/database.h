// The thin layer over SQLite that the store's files share: prepared
// statements with bound parameters (the only way input reaches SQL), write
// transactions that take the database's one write lock up front, and errors
// that say whether the file itself is damaged.
#pragma once

#include "app/store/store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// Throws StoreError for a failed SQLite call; damaged when the code says the
// file is not a database or is corrupt.
[[noreturn]] void throwSQLiteError(sqlite3* connection, int code, std::string_view doing);

bool isDamageCode(int code);

class Statement {
public:
    Statement(sqlite3* connection, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1, as in SQL's "?1".
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, std::nullopt_t);
    Statement& bind(int index, const std::string& text);
    Statement& bind(int index, const std::optional<std::string>& text); // NULL when absent
    Statement& bind(int index, std::optional<std::int64_t> value);      // NULL when absent

    bool step(); // true while there is a row to read
    void run();  // steps until done
    void reset();

    std::int64_t integer(int column) const; // columns are numbered from 0
    std::string text(int column) const;
    bool isNull(int column) const;

private:
    sqlite3* connection;
    sqlite3_stmt* statement = nullptr;
};

// Runs fixed SQL text of the store's own (never input): schema steps, pragmas.
void execute(sqlite3* connection, const std::string& sql);

// A transaction that holds the write lock from its start, so two writers
// queue on the busy time-out instead of failing when one upgrades a read. It
// rolls back unless committed.
class WriteTransaction {
public:
    explicit WriteTransaction(sqlite3* connection);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void commit();

private:
    sqlite3* connection;
    bool open = true;
};

std::int64_t lastInsertedRow(sqlite3* connection);
std::int64_t changedRows(sqlite3* connection);
