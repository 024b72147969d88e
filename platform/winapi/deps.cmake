# SPDX-License-Identifier: ISC
# Extra link dependencies of the Windows API stand-in: the registry is an SQLite database.
find_package(SQLite3 REQUIRED)
target_link_libraries(winapi PRIVATE SQLite::SQLite3)
