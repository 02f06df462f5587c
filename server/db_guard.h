// What the store checks of its database on opening: that it can write there, and where the
// daily secret is kept.
#pragma once

#include <string>

#include "server/db.h"

// Settles the daily secret once the schema is made: `secret` comes in as the database's (its
// bytes) and leaves as the one to use. With a secret file (DatabaseOptions::secretFile, or the
// one beside a SQLite file) the file's wins and the database is set to it, else the file is
// made from the database's. Writing it to the database is also the proof that the database
// takes writes: false with `error` when it does not, or the file will not do.
bool SettleDailySecret(Database& db, const std::string& where, const DatabaseOptions& options,
                       std::string& secret, std::string& error);
