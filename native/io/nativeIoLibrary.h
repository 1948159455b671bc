#ifndef TRIALDECK_NATIVE_IO_LIBRARY_H
#define TRIALDECK_NATIVE_IO_LIBRARY_H
/*
 * C interface of the native input/output library "Quellmark.IO.Native.dll" (on this platform the
 * file Quellmark.IO.Native.so in the program folder). It does all database work of the kernel:
 * it reads the input of one calculation from the project, configuration and hydraulic databases
 * (SQLite files built from the scripts in native/io/schema/), writes result rows, runs single SQL
 * statements, checks, copies and dumps tables, and logs design points. The library and the
 * kernel's binding both include this header, so that the two cannot drift apart.
 *
 * Calling convention
 * ------------------
 * Every export returns nothing. Every argument goes by address, except the lengths of texts,
 * which follow all other arguments, by value, one per text, in the order of the texts. Integers
 * are 4-byte signed, reals 8-byte IEEE doubles, logicals 4-byte (-1 true, 0 false; a logical
 * received is true when its lowest bit is set).
 *   Texts going in: blank-padded to their length; trailing blanks and NULs are dropped (a NUL ends
 *   the text), leading and inner blanks are kept. File names go through the platform's path
 *   conversion ("x:\dir\a.sqlite" and "..\..\bin\" work as on the original platform) and are
 *   file names only, never URIs: "file:a.sqlite" is the file of that name in the working folder.
 *   Texts coming out: blank-padded to the caller's length and cut to it; the last-error text ends
 *   in a NUL where one fits.
 *
 * Status
 * ------
 * Every export with a status sets it to 0 on success and to one of the codes below on failure.
 * A failure also sets the last-error text to "<export>: <reason>" (for example
 * "_ReadAllData: database file does not exist: a.sqlite"); a success sets it to "No errors".
 * The logging exports and _GetLastErrorMessage leave it alone. Each thread has a last-error text
 * of its own: _GetLastErrorMessage answers the outcome of the calling thread's last call ("No
 * errors" before its first), whatever other threads called since.
 *
 * Threads
 * -------
 * One lock serialises every export except _GetLastErrorMessage and the three logging exports,
 * which the kernel calls from the parallel loops of the probabilistic methods; the last-error text
 * and the answer of _SelectData are the calling thread's own. The logging exports are off by
 * default and then cost one
 * relaxed atomic load. When the environment variable QUELLMARK_IO_TRACE names a file at the time
 * the library is loaded, each of their calls appends one line to that file, under a lock of its
 * own:
 *   LogDesignPoint <calculation> <stage> <submechanism> <wind direction> <closing situation>
 *                  <beta> <n> <alpha 1> ... <alpha n> <x 1> ... <x n>
 *   LogZEvaluation <submechanism> <z> <water level> <wave height> <wave period> <wave direction>
 *                  <load> <reduction factor> <n> <x 1> ... <x n>
 *   LogValue <variable id> <value>
 * Integers in decimal, reals with 17 significant digits, fields separated by one blank.
 *
 * Reading
 * -------
 * _ReadAllData(project, configuration, hydraulic, language, section, mechanism, alternative,
 *              layer, status)
 *   Checks that the three files exist (else NATIVEIO_STATUS_MISSING_FILE; a read never creates a
 *   file; a name of a folder, a FIFO or a device is "<name> is not a regular file"), opens them
 *   read-only as "Files" below says, refuses a file whose SchemaInfo names another kind or version,
 *   or that is not, as a class, one this version made (NATIVEIO_STATUS_DATABASE_ERROR, "Files"
 *   below), and loads every input table of the selection into the
 *   library's memory, dropping what an earlier read loaded. An unknown section or mechanism is
 *   NATIVEIO_STATUS_BAD_ARGUMENT. A section below 1 is a combination over stored results: only the
 *   strength variables (5), the load variables (30), the stored results (33) and their alpha
 *   sets (32) are loaded, every other table counts 0 records. Data that the kernel could not place
 *   (an index outside its list, a reference to a row that is not there, an incomplete result
 *   table) fail the read with NATIVEIO_STATUS_DATABASE_ERROR and a text naming the row; so does a
 *   value of another storage class than its field takes (a text or binary data where a number is
 *   expected, a real where an integer is, as an edited file whose tables are not STRICT can hold),
 *   and a real that is no finite number (NULL where the schema forbids it, an infinity, the text
 *   'NaN'; only the results the kernel stored may be NaN, see _WriteData), naming the record, the
 *   field and the column. A NULL text is an empty text, a NULL integer 0. A file that is no
 *   database is named as itself.
 *   The language ("NL" or "UK") is accepted; the library's texts are English.
 * _GetCount(table, count, status): the number of records of an input table of the last read.
 * _GetData(table, index, record, status)
 *   Sets *record to a copy of record `index` (1-based) of the table, laid out as the record
 *   layouts below give it; the caller hands it back with _FreeData. Several copies may be
 *   outstanding at once. Table 32 is addressed by the set key that another record holds; its
 *   records are arrays of reals whose length the requesting record fixes. Tables 27 and 28 are
 *   addressed by the index of the table-26 record they belong to. Single-record tables are read
 *   with index 1.
 * _FreeData(record): frees a copy from _GetData and sets *record to null; null is harmless.
 * _GetLastErrorMessage(text): the last-error text.
 *
 * What the read delivers (the kernel's 1-based indexes)
 * ------------------------------------------------------
 * Lists come in the order of ordering columns, never of insertion; an index below is the 1-based
 * place of a record in the list named.
 *   5, 30  every strength / load variable of the configuration file, by id.
 *   6      the section's submechanisms of the mechanism, by submechanism id. Their places are the
 *          "submechanism positions" of tables 7, 8 and 20.
 *   7      the section's fault trees of the mechanism, by fault-tree id; branch fault-tree
 *          positions are places in this list, branch submechanism positions places in table 6
 *          (0: no such branch).
 *   8      per submechanism (in table-6 order) its strength variables in link order.
 *   15     every wind direction of the hydraulic file, by id. Their places are the wind-direction
 *          positions of tables 16, 17, 18, 25, 29 and 31.
 *   16, 17 one record per wind direction, in table-15 order. A wind direction without stored
 *          wind-wave data is used, with set-up 0 and reduction factor 1.
 *   18     fetch areas: wind-direction position, then area order.
 *   24     one seiche record for the first support station, and one for the second when that
 *          station has seiches; each carries the station's hydraulic location id.
 *   25     lake results of the first station's lake supports, by lake station, wind direction,
 *          wind speed and water level (the water level varies fastest); the wind-direction field
 *          is the wind-direction position.
 *   26     result tables of the section's support locations and lake locations, by closing
 *          situation, location (first station's first), wind-direction position and result
 *          variable.
 *   29     closing-scenario rules of the closing situations of table 48, by wind-direction
 *          position (0: a rule for every wind direction), scenario, closing situation and rule.
 *   31     load-variable distributions of the mechanism's statistic set, by wind-direction
 *          position and load variable.
 *   33     stored results by result id; the alpha set of each is a vector of (highest strength
 *          variable id + highest load variable id) alphas: strength variable k at place k, load
 *          variable k at place (highest strength variable id + k), 0 where no alpha is stored.
 *          The probability is the percentage of the result's alternative (100 when it has none).
 *   43     closing criteria at the first station's track, by criterion, schema field, result
 *          and alpha variable.
 *   45     stability results of the selection by water level; alpha sets of (variable id, alpha)
 *          pairs by variable id.
 *   48     the closing situations that the support locations' result tables name, by id.
 *   54     model factors of the support locations for the closing situations of table 48.
 *   Single-record tables whose row is optional (10, 11, 14, 21, 42, 49, 55, 56) deliver a record
 *   of zeros and empty texts when the selection has no row; table 37 has no record then.
 *
 * Writing (one row per call; result tables, key positions and modes below)
 * -------------------------------------------------------------------------
 * _WriteData(database, table, value1, value2, k1 ... k13, newId, mode, status)
 *   Writes one row of a result table and sets newId to its id (0 when no row is written, and
 *   after a failure). Mode NATIVEIO_WRITE_INSERT writes the row; mode NATIVEIO_WRITE_REPLACE
 *   deletes what the key of the write already holds, with the rows that depend on it, and stores
 *   no row: the writers make it the first write of a set, so that a set written again holds
 *   exactly its new rows. Another mode, an unknown table id, a row whose owner is not stored (an
 *   alpha of a result that is not there) or an alpha of no variable is NATIVEIO_STATUS_BAD_ARGUMENT;
 *   a table of the other kind of file is NATIVEIO_STATUS_DATABASE_ERROR. The database must exist
 *   (a write never creates a file). A NaN (which SQLite cannot store) is kept as NULL and read back
 *   as a NaN.
 * _BeginTransaction(status), _EndTransaction(status): nest by a counter; all or nothing, also when
 *   the process is killed at any moment. Between the first begin and the last end every file
 *   written (by _WriteData, _UpdateData, _CopyTable) joins the transaction at its first write: the
 *   first one is opened under BEGIN IMMEDIATE, every other one is attached to it by the library
 *   (never by a caller), all with a rollback journal and synchronous FULL (a file in WAL mode is
 *   switched to a rollback journal when it joins, after the call that brings it in has worked on
 *   it alone). The exports see what the transaction wrote, other connections and _ReadAllData and
 *   _CheckData see the last committed state. A statement sent for a file of the transaction
 *   reaches only that file: one that names a table which SQLite would find in another file of the
 *   transaction (the first file written, or another attached before it) is refused
 *   (NATIVEIO_STATUS_BAD_ARGUMENT). A call that fails inside (any export with a status: a write, a query, a read) leaves
 *   nothing of its own behind and fails the transaction; the calls after it still run, but the
 *   outermost end then rolls back every file of the transaction, commits nothing and is
 *   NATIVEIO_STATUS_DATABASE_ERROR with the text "_EndTransaction: a call inside the transaction
 *   failed (<the first failure's last-error text>); no file of the transaction is committed".
 *   A file renamed, moved or deleted while the transaction held it fails the end the same way
 *   (its rows would be lost with the old file): NATIVEIO_STATUS_DATABASE_ERROR naming the file.
 *   Otherwise the outermost end commits every file or none, in one commit over a super-journal: it
 *   locks every file first (a file another process holds fails the whole transaction there,
 *   before anything is written), and a process killed during the commit leaves every file in its
 *   old state or every file in its new one. An inner end commits nothing and succeeds. An end
 *   without a begin is NATIVEIO_STATUS_BAD_ARGUMENT.
 *   Outside a transaction every call commits alone, or changes nothing when it fails.
 * _UpdateData(database, statement, status): runs one INSERT, REPLACE, UPDATE or DELETE statement
 *   (WITH allowed before it) on ordinary tables.
 * _SelectData(database, query, answer, status): runs one query and sets *answer to a
 *   library-owned text of NATIVEIO_ANSWER_LENGTH characters followed by a NUL, holding the first
 *   column of the first row, blank-padded and cut: integers in decimal, reals in their shortest
 *   form that reads back to the same value, texts as stored, binary data as X'hex'. No row and
 *   NULL give status 0 and a blank answer; a failure gives a blank answer. Each thread has its own
 *   text, valid until the thread's next _SelectData.
 *   Both refuse (NATIVEIO_STATUS_BAD_ARGUMENT, the file unchanged byte for byte, whatever its
 *   journal mode) an empty text, a second statement, a statement of another kind, and ATTACH,
 *   PRAGMA and the pragma functions (pragma_table_info, ...), CREATE, DROP, ALTER, VACUUM,
 *   ANALYZE, transaction control, triggers, writes to SchemaInfo, and every SQL function that is
 *   not a plain scalar or aggregate function of the library's list (load_extension,
 *   fts3_tokenizer, readfile and writefile among them), also where SQLite finds the refusal only
 *   while the statement runs. An SQL error (a misspelt column, a violated constraint, a virtual
 *   table, whose module the library never has, a statement beyond a bound) is
 *   NATIVEIO_STATUS_DATABASE_ERROR and changes nothing.
 * _CopyTable(source, target, table, status): copies every row of the table (named in any case)
 *   from the source into the target, the columns that the table has in both files matched by name;
 *   all rows or none. A table missing from either file, no common column, or one file named twice
 *   is NATIVEIO_STATUS_BAD_ARGUMENT; a row that breaks a constraint of the target (a key already
 *   there) is NATIVEIO_STATUS_DATABASE_ERROR.
 * _DumpTableData(database, table, file, option, status): writes the table as CSV, written whole
 *   under a temporary name and renamed into place: a header of the column names, then one line
 *   per row in row-id order (key order for a table without row ids), fields separated by commas;
 *   integers in decimal, reals with 17 significant digits (printf %.17g), texts between double
 *   quotes with a quote doubled, NULL as nothing, binary data as X'hex'; lines end in a newline.
 *   The option must be empty (the dump has none). An unknown table, an option, a file that cannot
 *   be written, or an output file that is the database dumped or a file of the open transaction
 *   (writing it would replace the database) is NATIVEIO_STATUS_BAD_ARGUMENT.
 * _CheckData(project, configuration, hydraulic, report, section, mechanism, alternative, layer,
 *            status): writes a report of what the reading relies on but does not check, one
 *   "Warning: " line each (its layout in native/io/integrityCheck.h); the status is the number of
 *   warnings (0 or more). A missing file is NATIVEIO_STATUS_MISSING_FILE, a file that is no
 *   database of its kind NATIVEIO_STATUS_DATABASE_ERROR, a report that cannot be written
 *   NATIVEIO_STATUS_BAD_ARGUMENT.
 * _CreateProjectDatabaseFromSql(database, script, status): builds a project file from the project
 *   schema and the SQL script file, which holds rows only (INSERT, UPDATE and DELETE statements,
 *   as the scripts of the test databases), under a temporary name that replaces the database only
 *   when the whole script ran. A missing script is NATIVEIO_STATUS_MISSING_FILE; a statement that
 *   does more than change rows, or a NUL byte in the script (which would end it early),
 *   NATIVEIO_STATUS_BAD_ARGUMENT; a failing statement
 *   NATIVEIO_STATUS_DATABASE_ERROR; a file written in the open transaction cannot be replaced
 *   (NATIVEIO_STATUS_BAD_ARGUMENT).
 * _InitConnections(project, configuration, hydraulic, status): checks that the three files exist
 *   and are a project, a configuration and a hydraulic file of this schema, as _ReadAllData does;
 *   nothing stays open.
 * _RunProject(name, success): this system stores no named projects: success is false and the
 *   last-error text says so.
 * _CreateTempFile(text): the name of a new, empty temporary file, blank-padded (blank when the
 *   name does not fit the text).
 *
 * Files
 * -----
 * Before a file is read or written it is checked to be, as a class, one that this version made
 * (native/io/database/schemaClass.h): a project or configuration file holds every table of the
 * version's schema script with the version's definition, token for token (names, types, their
 * order, constraints), and no index but the version's and no trigger on them; a hydraulic file
 * holds every column of the version's tables with the version's type affinity in the version's
 * order (other columns, tables and views may be there too), and its tables that the library writes
 * (the closing criteria) carry no index, UNIQUE or PRIMARY KEY constraint, trigger, CHECK or
 * generated column that the version's do not; every file's b-trees are whole from their roots
 * through their interior pages (no root page pointed at another tree's page or outside the file,
 * none of another kind; in WAL mode and outside a transaction, SQLite's quick check instead).
 * Tables, indexes and views of other names may be
 * anywhere else. A file that fails is refused before anything is read or written, with
 * NATIVEIO_STATUS_DATABASE_ERROR and a text naming the file and what differs, for example
 * "<file>: table StrengthDistributions is not this version's: its column 5 is Parameter2, the
 * version's Parameter1". The general operations (_UpdateData, _SelectData, _CopyTable,
 * _DumpTableData) check a file of the kind its SchemaInfo names; a file without SchemaInfo (of
 * another making) they use as it is. A file that passed is not checked again while it stays in
 * the same state (the same file, size, modification and status-change times and header change
 * counter) or only the library's own commits changed it; a file in WAL mode is checked every time.
 * Before a process first writes a file, inside the write transaction and before anything is
 * written, the pages that SQLite may reuse or rewrite are checked too (SQLite hands out the pages
 * of the free list without reading them, and puts a new cell where a page's header says there is
 * room): every page of every b-tree is read, its cells, freeblocks and fragmented bytes must tile
 * its cell content area as its header says, each page (overflow pages too) belongs to one tree,
 * and the free list's trunks and leaves lie inside the file, each named once, none a page of a
 * b-tree, as many as the header counts (in WAL mode: SQLite's quick check). A file that fails is
 * refused with NATIVEIO_STATUS_DATABASE_ERROR and a text naming the file and the page ("<file> is
 * damaged: the free list names page 5, a page of table Sections; a write could destroy what the
 * file holds"); reads of it go on. A file that passed stays passed as above.
 * A database file and every file beside it (journal, WAL, shared-memory file, super-journal) is
 * the library's own only when the open file proves it (native/io/database/ownFiles.h): it is
 * opened without waiting and without following a link in its last name, and then, on the open
 * descriptor and before a byte of it is read or written, it must be a regular file (a FIFO, whose
 * open for reading would wait for good with the library's lock held, a folder or a device is not),
 * have one name (a second name of it may be a user's file, which a journal or a WAL index would
 * overwrite) and still be the file that the name names. Otherwise it is refused by name
 * (NATIVEIO_STATUS_DATABASE_ERROR): "<file>: <name>-journal beside it has 2 names (hard links); it
 * is refused, not opened", "... is not a regular file ...", "... is a symbolic link ...",
 * "<file>: it has 2 names (hard links), and a write through either is the other's too; give it a
 * file of its own (cp it, then mv the copy over it); it is refused, not opened" for the file itself,
 * for a read as for a write (a journal or a WAL that a writer left beside the other name would not
 * be seen from this one). A database file that a caller
 * names through a symbolic link is used at its real place, the file the link points at, with its
 * journal beside that file. No export writes a file (a dump, a report, a new project file, a
 * database) under a name that SQLite keeps beside a database: one ending in -journal, -wal, -shm,
 * or -mj and nine hexadecimal digits (NATIVEIO_STATUS_BAD_ARGUMENT), which SQLite would take for
 * that database's; a dump, a report or a new project file is written under a staging name and
 * renamed over a link in its place, which leaves the file the link points at alone.
 * What lies beside a file (native/io/database/journalGuard.h) is judged where SQLite would use it:
 *   - The configuration and hydraulic files of a read (_ReadAllData, _CheckData,
 *     _InitConnections) and every file that an export only reads (_SelectData, _DumpTableData, the
 *     source of _CopyTable) are opened so that nothing can change them: a hot journal beside one
 *     ("a hot journal lies beside it (<name>-journal), ...: it is not read until a write through the
 *     library rolls back the file's own journal"), a WAL
 *     beside a file not in WAL mode, and a WAL holding committed changes beside a file in WAL mode
 *     are refused (NATIVEIO_STATUS_DATABASE_ERROR), never applied. A file in WAL mode is read
 *     without leaving a -wal or -shm file behind.
 *   - Beside a file that a call writes, and beside the project file of a read (the calculation
 *     writes its results there), SQLite rolls back a hot journal, or takes in a WAL, unless it shows
 *     that it is not the file's own, or does not agree with the file it would restore: no rollback
 *     journal at all, pages of another size than the file's, a WAL beside a file not in WAL mode, a
 *     page past the size it restores the file to, a first page after the rollback (the journal's,
 *     else the file's own) that counts other pages than the journal restores the file to, a page
 *     past the file's end up to that size that it does not hold, a first page (as the journal keeps
 *     it from before the transaction) that cannot be an earlier state of the file's (another
 *     format, page size or text encoding, a change counter that is not the file's or one below
 *     it, a schema cookie above the file's, or the same schema cookie with another schema), or a
 *     super-journal named that is there but is none of its commit (no super-journal's name, no
 *     regular file, no list of journals, or one without it; SQLite would delete it after the
 *     rollback). A WAL's last commit is held to the same measure. Such a journal is refused, not
 *     rolled back ("the journal beside it (<name>-journal) is not the file's own (<why>); it is
 *     refused, not rolled back"), and the file and the journal stay as they were.
 *     Where none of this shows (a journal without the first page, or one of a copy of the file taken
 *     since its last write), the journal is the file's as far as SQLite can tell, and it is rolled
 *     back as SQLite would.
 *   - A super-journal beside a file is removed only when its content is that of a commit of this
 *     file's (a list of journals, the file's own first, or empty as a commit killed at once left
 *     it) and no hot journal names it; a file that merely has such a name stays.
 *   After a writer of a file died, the next write to the file (and, for the project file, the next
 *   read of a calculation) rolls back what it left; a read of another file refuses it until then.
 *
 * SQL safety: values are always bound, never pasted into SQL text; table names from a caller are
 * checked against the file's schema and quoted; one statement per call (scripts excepted); an
 * authorizer per export allows only what the export is for, and SQL functions only from a fixed
 * list, none of which takes a time that grows faster than its arguments (so printf and format,
 * instr, replace, trim, ltrim, rtrim and glob are not on it; LIKE is bounded below). ATTACH,
 * PRAGMAs other than foreign keys, VACUUM, triggers and writes to SchemaInfo are always refused;
 * extensions are never loaded, the FTS3 tokenizer registration is off and no virtual-table module
 * is there. A file is changed only inside a transaction (synchronous FULL),
 * so a process killed at any moment leaves the last committed state (see "Files" for the reads
 * that meet what a killed writer left); new files are built under a temporary name and renamed
 * into place.
 *
 * Bounds
 * ------
 * Far above what any real project needs, so that a hostile statement or file stops instead of
 * running on or taking the machine:
 *   NATIVEIO_MAX_CALL_SECONDS: a call (an export with a status) stops once it has run so many
 *     seconds: it fails with NATIVEIO_STATUS_DATABASE_ERROR and "statement stopped after T s",
 *     nothing of it stays, and its locks are released (in a transaction, which it fails, at the
 *     end). The time counts from when the call holds the library's lock and covers everything it
 *     does: preparing every statement, every step, all statements of a read (_ReadAllData) or of a
 *     script (_CreateProjectDatabaseFromSql). No statement is prepared or run once it is up, and no
 *     wait for a lock that another connection holds goes on past it; only the library's own end of
 *     the work runs still (a commit, which then waits for no lock, or the rollback of the call).
 *   NATIVEIO_MAX_STATEMENT_STEPS: a statement stops after so many steps of SQLite's virtual
 *     machine: "statement stopped after N steps".
 *   NATIVEIO_MAX_VALUE_BYTES: a text or binary value, and a row (SQLite bounds both alike). This
 *     system stores texts of at most 255 bytes and rows of a few kB; one operation on a value of
 *     the bound (a comparison under any collation, a copy, a conversion to a number) takes well
 *     under a millisecond.
 *   NATIVEIO_MAX_NAME_BYTES: a name that a read of the input (_ReadAllData) loads. A name (of a
 *     variable, a submechanism, a section, a station, ...: the fields "name", "description" and
 *     "label" of the records and the like) is cut to its field however long it is stored, so a read
 *     loads names up to this bound; every other value that it reads keeps the bound of a value, and
 *     a longer one is refused as beyond it. A long name costs a read about the load of its value.
 *   NATIVEIO_MAX_SQL_BYTES: one SQL statement (a statement of a script each). SQLite bounds it as a
 *     value too; the longest statement of the test databases' scripts has 2.4 kB.
 *   NATIVEIO_MAX_PROGRAM_LENGTH: the instructions of the program that SQLite compiles a statement
 *     into (SQLite grows a program's room by doubling it, 42, 84, ..., so a bound between two sizes
 *     acts as the one below it). The library's own statements need at most 279, the longest
 *     statement of the test databases' scripts 437.
 *   NATIVEIO_MAX_PREPARE_BYTES: the memory that preparing one statement may take beyond what SQLite
 *     holds already. The time of a prepare grows with what it builds, and SQLite looks at no clock
 *     while it prepares: a chain of common table expressions that each read the one before twice
 *     doubles with every link (eighteen links prepared for 6 s and took 0.47 GB).
 *     A statement beyond the bound of its program or of its prepare fails when prepared, with "out
 *     of memory (a statement may compile to at most N instructions and take at most M bytes to
 *     prepare)".
 *   NATIVEIO_MAX_LIKE_WORK: the bytes of a LIKE's text times those of its pattern, which its time
 *     grows with: "LIKE over a text of ...".
 *   NATIVEIO_MAX_GROWTH_BYTES: how far one call may grow a file; in a transaction this holds for
 *     the transaction as a whole, and so for each of its calls.
 *   NATIVEIO_MAX_HEAP_BYTES: the memory that SQLite may take, for the whole process.
 * How late a call stops: SQLite looks at the clock (the library's progress handler) only where a
 * loop of a statement's program closes and when it returns a row, at most every 100 steps, and
 * the functions whose time grows with their arguments (hex, length, like, lower, upper, quote,
 * substr, substring, unicode) look before every call. In between runs at most one pass through
 * a program without a loop (at most NATIVEIO_MAX_PROGRAM_LENGTH instructions, each on values of
 * at most NATIVEIO_MAX_VALUE_BYTES), or one call of such a function, or one prepare. Measured
 * (one core of an AMD EPYC machine busy with about as many other jobs as it has cores, CPU time
 * of the calling thread), the costliest of each found by searching every operation at these
 * bounds (native/io/tests/adversarialStatementsTests.cpp):
 *   one pass without a loop   0.5 s: 1335 concatenations a || b of texts of 32 kB read from the
 *                             file; 0.3 s for conversions to numbers, 0.15 s for comparisons
 *                             under NOCASE
 *   one call of a function    0.04 s: a LIKE at the bound of its work
 *   one prepare               0.16 s: the chain of common table expressions above, refused at
 *                             the eleventh link; a CASE of 80 000 WHENs is refused for its length
 *                             at once, one of 2 000 for its program in 0.01 s
 * A write's sorts (ORDER BY, GROUP BY, windows) keep their rows in temporary files: SQLite's
 * sorter then sorts a few megabytes at a time between the steps and merges them step by step, where
 * with its rows in memory it would sort all of them inside one instruction and free them one by one
 * after a stop (5 to 11 s of CPU past a bound of 2 s).
 * So a call ends at most about half a second after its bound. With the bound lowered to 2 s, the
 * statements of that test (straight-line expressions, CASE chains and IN lists at the bounds,
 * nested common table expressions, sorting under collations, scripts of hundreds of statements)
 * all ended with status NATIVEIO_STATUS_DATABASE_ERROR within 2.2 s of CPU, and another thread
 * waited for one of them 2.0 s.
 * Going beyond a bound is NATIVEIO_STATUS_DATABASE_ERROR, with SQLite's text followed by the
 * bound. The environment can only lower the bounds of steps, seconds, growth and memory, when the
 * library is loaded (QUELLMARK_IO_MAX_STEPS, QUELLMARK_IO_MAX_SECONDS, QUELLMARK_IO_MAX_GROWTH and
 * QUELLMARK_IO_MAX_HEAP, the last two in bytes): the tests reach them so in reasonable time.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t nativeIoInt;     /* 4-byte integer */
typedef double nativeIoReal;     /* 8-byte real */
typedef int32_t nativeIoLogical; /* -1 true, 0 false; lowest bit read */
typedef int32_t nativeIoLength;  /* length of a text, passed by value */

/* Status codes. */
#define NATIVEIO_STATUS_OK 0
#define NATIVEIO_STATUS_MISSING_FILE (-1)   /* a database file does not exist */
#define NATIVEIO_STATUS_DATABASE_ERROR (-2) /* SQL or schema error: wrong kind of file, corrupt
                                               file, data the kernel could not place */
#define NATIVEIO_STATUS_BAD_ARGUMENT (-3)   /* unknown table id, index out of range, unknown
                                               section or mechanism, call out of order, a
                                               statement or a row the export refuses */
/* _CheckData only: a status above 0 is the number of warnings in the report. */

/* Bounds (see "Bounds" above). */
#define NATIVEIO_MAX_STATEMENT_STEPS 1000000000LL      /* steps of one SQL statement */
#define NATIVEIO_MAX_CALL_SECONDS 60.0                 /* seconds of one call */
#define NATIVEIO_MAX_VALUE_BYTES (64 * 1024)           /* one text or blob value, one row */
#define NATIVEIO_MAX_NAME_BYTES (16 * 1024 * 1024)    /* one name that a read loads */
#define NATIVEIO_MAX_SQL_BYTES (64 * 1024)             /* one SQL statement */
#define NATIVEIO_MAX_PROGRAM_LENGTH 5376               /* instructions of one statement's program */
#define NATIVEIO_MAX_PREPARE_BYTES (16LL * 1024 * 1024) /* memory that preparing one statement takes */
#define NATIVEIO_MAX_LIKE_WORK (16LL * 1024 * 1024)    /* text bytes times pattern bytes of a LIKE */
#define NATIVEIO_MAX_GROWTH_BYTES (1024LL * 1024 * 1024) /* how far one call may grow a file */
#define NATIVEIO_MAX_HEAP_BYTES (1024LL * 1024 * 1024)   /* SQLite's memory, for the process */

/* Input tables (_GetCount, _GetData). */
enum nativeIoInputTable {
  NATIVEIO_TABLE_AREA = 1,
  NATIVEIO_TABLE_PROJECT = 2,
  NATIVEIO_TABLE_MECHANISM = 3,
  NATIVEIO_TABLE_MECHANISM_MODEL = 4,
  NATIVEIO_TABLE_STRENGTH_VARIABLES = 5,
  NATIVEIO_TABLE_SUBMECHANISMS = 6,
  NATIVEIO_TABLE_FAULT_TREES = 7,
  NATIVEIO_TABLE_VARIABLE_LINKS = 8,
  NATIVEIO_TABLE_SECTION = 9,
  NATIVEIO_TABLE_DESIGN_SETTINGS = 10,
  NATIVEIO_TABLE_SWELL = 11,
  NATIVEIO_TABLE_PROFILE_POINTS = 12,
  NATIVEIO_TABLE_FORELAND_POINTS = 13,
  NATIVEIO_TABLE_FORELAND_MODEL = 14,
  NATIVEIO_TABLE_WIND_DIRECTIONS = 15,
  NATIVEIO_TABLE_WIND_WAVES = 16,
  NATIVEIO_TABLE_FETCHES = 17,
  NATIVEIO_TABLE_FETCH_AREAS = 18,
  NATIVEIO_TABLE_STRENGTH_DISTRIBUTIONS = 19,
  NATIVEIO_TABLE_NUMERICS = 20,
  NATIVEIO_TABLE_CALCULATION_SCHEME = 21,
  NATIVEIO_TABLE_HYDRAULIC_INPUT_VARIABLES = 22,
  NATIVEIO_TABLE_HYDRAULIC_RESULT_VARIABLES = 23,
  NATIVEIO_TABLE_SEICHES = 24,
  NATIVEIO_TABLE_LAKE_RESULTS = 25,
  NATIVEIO_TABLE_RESULT_TABLES = 26,
  NATIVEIO_TABLE_RESULT_AXIS_VALUES = 27,
  NATIVEIO_TABLE_RESULT_VALUES = 28,
  NATIVEIO_TABLE_CLOSING_SCENARIO_RULES = 29,
  NATIVEIO_TABLE_LOAD_VARIABLES = 30,
  NATIVEIO_TABLE_LOAD_DISTRIBUTIONS = 31,
  NATIVEIO_TABLE_NUMBER_SETS = 32,
  NATIVEIO_TABLE_STORED_RESULTS = 33,
  NATIVEIO_TABLE_MECHANISM_TEXTS = 37,
  NATIVEIO_TABLE_DAM = 42,
  NATIVEIO_TABLE_CLOSING_CRITERIA = 43,
  NATIVEIO_TABLE_STABILITY_RESULTS = 45,
  NATIVEIO_TABLE_CLOSING_SITUATIONS = 48,
  NATIVEIO_TABLE_PREPARATORY_SUBMECHANISM = 49,
  NATIVEIO_TABLE_PREPARATORY_WATER_LEVELS = 50,
  NATIVEIO_TABLE_PREPARATORY_VARIABLES = 51,
  NATIVEIO_TABLE_MODEL_FACTORS = 54,
  NATIVEIO_TABLE_SECTION_DATA_FILE = 55,
  NATIVEIO_TABLE_PREPARATORY_TEXTS = 56
};

/*
 * Result tables (_WriteData): the rows they write and the positions that carry each value; keys
 * not named are not used. "Levels" are the eight level values in the order ring combination
 * method, presentation section, main mechanism, main-mechanism combination method, mechanism,
 * section, layer, alternative.
 *   Project file:
 *   33 BetaResults        value1 beta; k1 result id, k2 parent, k3 second parent, k4..k11 the levels.
 *                         k1 0: a new result, except that a node without a result (a beta that is
 *                         not a number, or 0, with an open level: one of k4..k11 is -1) takes the
 *                         result with equal parents and levels when there is one (the lowest id),
 *                         whatever beta and alphas it holds, and leaves them as they are: the
 *                         results that the chains of several design points share are stored
 *                         once, also after a combination stored its results in them; newId is its
 *                         id. A node without a result not yet stored is stored without a beta
 *                         (NULL). A design point (no open level, a parent k2) with equal parents
 *                         and levels is an earlier calculation of the same selection: the lowest
 *                         such result takes the new beta and loses its alphas, any others go with
 *                         their alphas, and newId is its id; otherwise a design point is a new
 *                         result.
 *                         k1 above 0: result k1 takes what was sent and loses its alphas (it is
 *                         made when it is not stored); newId is k1.
 *                         Replace: deletes result k1 with its alphas.
 *                         A write that adds a result, replaces a design point (also by its id) or
 *                         deletes a result takes, in the same call, the combined values of every
 *                         node above it (open at a level, reached through the parents, up to the
 *                         roots): their betas become NULL and their alphas go, for they were
 *                         combined from results that are no longer there. A node written by its id
 *                         (a combination storing its nodes, leaves first) clears nothing.
 *   34 AlphaResults       value1 alpha; k1 result id of the beta row, k2..k9 the levels (those of
 *                         the result; not stored), k10 strength variable, k11 load variable: one
 *                         of them above 0 (both set: read back as the strength variable's). The
 *                         same variable written again replaces the alpha.
 *                         Replace: deletes the alphas of result k1.
 *   Read back (a section below 1): table 33 by result id, with alpha sets of table 32.
 *   45 StabilityResults   value1 water level, value2 beta; k2 section, k3 mechanism, k4 layer,
 *                         k5 alternative (the section must exist).
 *                         Replace: deletes the selection's results with their alphas.
 *   52 StabilityAlphas    value1 alpha; k1 id of the stability-result row, k2 variable.
 *                         Replace: deletes the alphas of row k1.
 *   Read back: table 45 of that selection, with its alpha sets.
 *   10 DesignValues       value1 design value; k1 mechanism, k2 section, k3 layer, k4 alternative.
 *                         Starts the design-value result of its key anew: beta and alphas cleared.
 *   46 DesignValues       value1 beta; keys as 10.
 *                         Replace (10 and 46): deletes the key's design value with its alphas.
 *   47 DesignValueAlphas  value1 alpha; keys as 10 (the design value must exist), k5 strength
 *                         variable, k6 load variable (as in 34). Replace: deletes the key's alphas.
 *   Hydraulic file (k10 the location number: the track of the first support station):
 *   43 ClosingCriterions        Replace (the first write): k1 criterion id, k2 calculation scheme;
 *                               deletes the criterion's rows at that location with their schemas,
 *                               results and alphas, and keeps the scheme and the criterion's code
 *                               for the second write. Insert (the second write): k1 criterion id,
 *                               k2 the criterion value; newId is the criterion row's id.
 *   41 SchemaClosingCriterions  k1 schema id, k2 row id of the criterion, k3 uncertainty option,
 *                               k4 calculation scheme, k5 schema field. Replace: deletes the
 *                               schemas of criterion row k2.
 *   38 BetaClosingCriterions    value1 beta, value2 result value; k1 result id, k2 row id of
 *                               the schema. Replace: deletes the results of schema row k2.
 *   39 AlphaClosingCriterions   value1 alpha, value2 duration; k1 row id of the beta row,
 *                               k2 variable. Replace: deletes the alphas of beta row k1.
 *   Read back: table 43 of the track; its schema keys are the schema rows' ids, its result ids
 *   the beta rows' ids.
 */
enum nativeIoResultTable {
  NATIVEIO_RESULT_DESIGN_VALUE = 10,
  NATIVEIO_RESULT_BETA = 33,
  NATIVEIO_RESULT_ALPHA = 34,
  NATIVEIO_RESULT_CLOSING_SCENARIO_BETA = 38,
  NATIVEIO_RESULT_CLOSING_SCENARIO_ALPHA = 39,
  NATIVEIO_RESULT_CLOSING_SCENARIO_SCHEMA = 41,
  NATIVEIO_RESULT_CLOSING_CRITERION = 43,
  NATIVEIO_RESULT_WATER_LEVEL = 45,
  NATIVEIO_RESULT_DESIGN_VALUE_BETA = 46,
  NATIVEIO_RESULT_DESIGN_VALUE_ALPHA = 47,
  NATIVEIO_RESULT_WATER_LEVEL_ALPHA = 52
};

/* Modes of _WriteData. */
#define NATIVEIO_WRITE_INSERT (-1)
#define NATIVEIO_WRITE_REPLACE 0

/* Length of the answer of _SelectData. */
#define NATIVEIO_ANSWER_LENGTH 255

/*
 * The exports. The C names carry a prefix of their own; the names the kernel finds them by are
 * the assembler labels ("_ReadAllData", ...).
 */
void nativeIoReadAllData(const char* projectDatabase, const char* configurationDatabase,
                         const char* hydraulicDatabase, const char* language,
                         const nativeIoInt* sectionId, const nativeIoInt* mechanismId,
                         const nativeIoInt* alternativeId, const nativeIoInt* layerId,
                         nativeIoInt* status, nativeIoLength projectLength,
                         nativeIoLength configurationLength, nativeIoLength hydraulicLength,
                         nativeIoLength languageLength) __asm__("_ReadAllData");
void nativeIoGetCount(const nativeIoInt* table, nativeIoInt* count, nativeIoInt* status)
    __asm__("_GetCount");
void nativeIoGetData(const nativeIoInt* table, const nativeIoInt* index, void** record,
                     nativeIoInt* status) __asm__("_GetData");
void nativeIoFreeData(void** record) __asm__("_FreeData");
void nativeIoGetLastErrorMessage(char* text, nativeIoLength length) __asm__("_GetLastErrorMessage");
void nativeIoCreateTempFile(char* text, nativeIoLength length) __asm__("_CreateTempFile");

void nativeIoWriteData(const char* database, const nativeIoInt* table, const nativeIoReal* value1,
                       const nativeIoReal* value2, const nativeIoInt* k1, const nativeIoInt* k2,
                       const nativeIoInt* k3, const nativeIoInt* k4, const nativeIoInt* k5,
                       const nativeIoInt* k6, const nativeIoInt* k7, const nativeIoInt* k8,
                       const nativeIoInt* k9, const nativeIoInt* k10, const nativeIoInt* k11,
                       const nativeIoInt* k12, const nativeIoInt* k13, nativeIoInt* newId,
                       const nativeIoInt* mode, nativeIoInt* status,
                       nativeIoLength databaseLength) __asm__("_WriteData");
void nativeIoBeginTransaction(nativeIoInt* status) __asm__("_BeginTransaction");
void nativeIoEndTransaction(nativeIoInt* status) __asm__("_EndTransaction");
void nativeIoCheckData(const char* projectDatabase, const char* configurationDatabase,
                       const char* hydraulicDatabase, const char* reportFile,
                       const nativeIoInt* sectionId, const nativeIoInt* mechanismId,
                       const nativeIoInt* alternativeId, const nativeIoInt* layerId,
                       nativeIoInt* status, nativeIoLength projectLength,
                       nativeIoLength configurationLength, nativeIoLength hydraulicLength,
                       nativeIoLength reportLength) __asm__("_CheckData");
void nativeIoUpdateData(const char* database, const char* statement, nativeIoInt* status,
                        nativeIoLength databaseLength, nativeIoLength statementLength)
    __asm__("_UpdateData");
void nativeIoSelectData(const char* database, const char* query, char** answer,
                        nativeIoInt* status, nativeIoLength databaseLength,
                        nativeIoLength queryLength) __asm__("_SelectData");
void nativeIoCopyTable(const char* sourceDatabase, const char* targetDatabase,
                       const char* table, nativeIoInt* status, nativeIoLength sourceLength,
                       nativeIoLength targetLength, nativeIoLength tableLength)
    __asm__("_CopyTable");
void nativeIoDumpTableData(const char* database, const char* table, const char* outputFile,
                           const char* option, nativeIoInt* status, nativeIoLength databaseLength,
                           nativeIoLength tableLength, nativeIoLength outputLength,
                           nativeIoLength optionLength) __asm__("_DumpTableData");
void nativeIoCreateProjectDatabaseFromSql(const char* database, const char* script,
                                          nativeIoInt* status, nativeIoLength databaseLength,
                                          nativeIoLength scriptLength)
    __asm__("_CreateProjectDatabaseFromSql");
void nativeIoInitConnections(const char* projectDatabase, const char* configurationDatabase,
                             const char* hydraulicDatabase, nativeIoInt* status,
                             nativeIoLength projectLength, nativeIoLength configurationLength,
                             nativeIoLength hydraulicLength) __asm__("_InitConnections");
void nativeIoRunProject(const char* projectName, nativeIoLogical* success,
                        nativeIoLength nameLength) __asm__("_RunProject");

void nativeIoLogDesignPoint(const nativeIoInt* calculationNumber, const nativeIoInt* stageCode,
                            const nativeIoInt* subMechanismId, const nativeIoInt* windDirection,
                            const nativeIoInt* closingSituation, const nativeIoReal* beta,
                            const nativeIoReal* alphas, const nativeIoReal* xValues,
                            const nativeIoInt* count) __asm__("_LogDesignPoint");
void nativeIoLogZEvaluation(const nativeIoInt* subMechanismId, const nativeIoReal* z,
                            const nativeIoReal* xValues, const nativeIoReal* waterLevel,
                            const nativeIoReal* waveHeight, const nativeIoReal* wavePeriod,
                            const nativeIoReal* waveDirection, const nativeIoReal* load,
                            const nativeIoReal* reductionFactor, const nativeIoInt* count)
    __asm__("_LogZEvaluation");
void nativeIoLogValue(const nativeIoInt* variableId, const nativeIoReal* value)
    __asm__("_LogValue");

#ifdef __cplusplus
} /* extern "C" */

/*
 * Record layouts of the input tables: for every table id the size of one record and each field
 * in offset order, including the fields the kernel reads over. The library encodes its records
 * with this table and the kernel's decoders read them with it; nothing else holds an offset.
 * Offsets are bytes from the start of the record, all values little-endian.
 *   integer  4-byte signed integer
 *   logical  4-byte logical, -1 true and 0 false (the kernel takes any nonzero value as true)
 *   real     8-byte IEEE double, a finite number
 *   storedResult
 *            8-byte IEEE double of a result that the kernel wrote (a beta, a water level, an
 *            alpha, ...): a finite number, or the NaN of a result it could not compute (which the
 *            file keeps as NULL); read like a real
 *   text     a field of `width` bytes holding a text that ends in a NUL when it is shorter than
 *            the field (the kernel blanks everything from the first NUL on)
 * A field of `count` > 1 elements holds them one after another, each `width` bytes. Tables 27,
 * 28 and 32 are arrays of reals of a length that another record fixes: size 0, one field
 * "values" of count 0.
 */
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nativeIo {

enum class FieldKind : std::int32_t { integer = 1, logical = 2, real = 3, text = 4, storedResult = 5 };

// True for the kinds held as an 8-byte IEEE double.
constexpr bool heldAsReal(FieldKind kind) { return kind == FieldKind::real || kind == FieldKind::storedResult; }

struct Field {
  std::string_view name;
  std::int32_t offset;
  FieldKind kind;
  std::int32_t width;  // bytes of one element
  std::int32_t count;  // elements; 0 only for the arrays of tables 27, 28 and 32
};

struct RecordLayout {
  std::int32_t tableId;
  std::int32_t size;   // bytes of one record; 0 for the arrays of tables 27, 28 and 32
  const Field* fields;
  std::int32_t fieldCount;
};

namespace layoutFields {

constexpr Field integer(std::string_view name, std::int32_t offset, std::int32_t count = 1) {
  return {name, offset, FieldKind::integer, 4, count};
}
constexpr Field logical(std::string_view name, std::int32_t offset) {
  return {name, offset, FieldKind::logical, 4, 1};
}
constexpr Field real(std::string_view name, std::int32_t offset, std::int32_t count = 1) {
  return {name, offset, FieldKind::real, 8, count};
}
constexpr Field storedResult(std::string_view name, std::int32_t offset) {
  return {name, offset, FieldKind::storedResult, 8, 1};
}
constexpr Field text(std::string_view name, std::int32_t offset, std::int32_t width,
                     std::int32_t count = 1) {
  return {name, offset, FieldKind::text, width, count};
}

// Tables 5 (strength variables) and 30 (load variables).
inline constexpr Field variable[] = {
    integer("id", 0), integer("inputVariable", 4), text("name", 8, 255),
    integer("loadVariableType", 264), logical("isStochast", 268), real("rhoX", 272),
    real("rhoT", 280), real("rhoW", 288), text("unit", 296, 32), text("timeScale", 328, 255),
    real("supportX", 584), real("supportY", 592), integer("reservedInteger", 600),
    real("reservedReal", 608)};
inline constexpr Field mechanism[] = {  // 3
    integer("configuredMechanismId", 0), integer("mainMechanismId", 4),
    text("mechanismName", 8, 255), integer("statisticSet", 264)};
inline constexpr Field mechanismModel[] = {  // 4
    integer("mechanismModel", 0), text("modelName", 4, 255)};
// Tables 6 (submechanisms) and 56 (texts of the preparatory submechanism).
inline constexpr Field subMechanism[] = {
    integer("subMechanismId", 0), integer("model", 4), text("name", 8, 255),
    text("dllName", 263, 255), text("zFunctionName", 518, 255),
    text("initializeFunctionName", 773, 255), text("finalizeFunctionName", 1028, 255),
    integer("hydraulicLoadType", 1284), integer("wavePeriodSequence", 1288),
    integer("nrStrengthVariables", 1292), logical("isBetaCorrectionWavesOffLand", 1296),
    integer("maxCores", 1300)};
inline constexpr Field preparatorySubMechanism[] = {  // 49
    integer("subMechanismId", 0), integer("model", 4)};
inline constexpr Field preparatoryWaterLevel[] = {  // 50
    real("waterLevel", 0)};
// Tables 19 (strength-variable distributions) and 51 (preparatory variables).
inline constexpr Field distribution[] = {
    integer("variableId", 0), real("deterministicValue", 8), integer("distributionType", 16),
    real("parameter1", 24), real("parameter2", 32), real("parameter3", 40),
    real("parameter4", 48), integer("deviationType", 56), real("variationCoefficient", 64),
    real("correlationLength", 72)};
inline constexpr Field faultTree[] = {  // 7
    integer("faultTreeId", 0), text("name", 4, 255),
    integer("branch1SubMechanismPosition", 260), integer("branch2SubMechanismPosition", 264),
    integer("branch1FaultTreePosition", 268), integer("branch2FaultTreePosition", 272),
    logical("isAnd", 276)};
inline constexpr Field variableLink[] = {  // 8
    integer("subMechanismPosition", 0), integer("variableId", 4)};
inline constexpr Field calculationScheme[] = {  // 21
    integer("calculationScheme", 0), integer("uncertaintyOption", 4),
    text("calculationSchemeCode", 8, 10)};
// Tables 22 (input variables) and 23 (result variables) of the hydraulic file.
inline constexpr Field hydraulicVariable[] = {
    integer("variableId", 0), text("name", 4, 32), text("label", 36, 32)};
inline constexpr Field area[] = {  // 1
    integer("areaId", 0), text("areaNumber", 4, 32), text("areaName", 36, 255)};
inline constexpr Field project[] = {  // 2
    integer("projectId", 0), text("projectName", 4, 32), text("projectDescription", 36, 255)};

// A support station of the section: two blocks of 480 bytes in table 9, at offsets 520 and 1000.
inline constexpr std::string_view stationFieldNames[2][16] = {
    {"station1.id", "station1.code", "station1.name", "station1.xCoordinate",
     "station1.yCoordinate", "station1.type", "station1.waterLevelCorrection",
     "station1.hrdLocationId", "station1.trackNumber", "station1.trackName",
     "station1.regionNumber", "station1.regionName", "station1.waterLevelVariableIds",
     "station1.implicLocationIds", "station1.implicPerformanceLevelSupports",
     "station1.implicLocationCoordinates"},
    {"station2.id", "station2.code", "station2.name", "station2.xCoordinate",
     "station2.yCoordinate", "station2.type", "station2.waterLevelCorrection",
     "station2.hrdLocationId", "station2.trackNumber", "station2.trackName",
     "station2.regionNumber", "station2.regionName", "station2.waterLevelVariableIds",
     "station2.implicLocationIds", "station2.implicPerformanceLevelSupports",
     "station2.implicLocationCoordinates"}};

constexpr std::array<Field, 43> sectionFields() {
  const Field head[] = {integer("sectionId", 0), text("name", 4, 255),
                        text("description", 259, 255), integer("presentationSectionId", 516)};
  const Field tail[] = {real("ringCoordinateBegin", 1480), real("ringCoordinateEnd", 1488),
                        real("xCoordinate", 1496), real("yCoordinate", 1504),
                        real("relativePosition", 1512), real("normal", 1520),
                        real("length", 1528)};
  std::array<Field, 43> fields{};
  std::size_t n = 0;
  for (const Field& f : head) fields[n++] = f;
  for (std::int32_t station = 0; station < 2; ++station) {
    const std::string_view* name = stationFieldNames[station];
    const std::int32_t at = station == 0 ? 520 : 1000;
    const Field block[] = {
        integer(name[0], at + 0), integer(name[1], at + 4), text(name[2], at + 8, 255),
        real(name[3], at + 264), real(name[4], at + 272), text(name[5], at + 280, 32),
        real(name[6], at + 312), integer(name[7], at + 320), integer(name[8], at + 324),
        text(name[9], at + 328, 32), integer(name[10], at + 360), text(name[11], at + 364, 32),
        integer(name[12], at + 396, 3), integer(name[13], at + 408, 3),
        integer(name[14], at + 420, 3), real(name[15], at + 432, 6)};
    for (const Field& f : block) fields[n++] = f;
  }
  for (const Field& f : tail) fields[n++] = f;
  return fields;
}
inline constexpr std::array<Field, 43> section = sectionFields();  // 9

inline constexpr Field sectionDataFile[] = {  // 55
    text("sectionDataFileName", 0, 255)};
inline constexpr Field lakeResult[] = {  // 25
    integer("implicDataId", 0), integer("implicStationId", 4), integer("windDirectionId", 8),
    integer("uncertaintyChoice", 12), real("windspeed", 16), real("waterLevel", 24),
    real("pf", 32), integer("nrAlphas", 40), integer("alphaSetId", 44)};
inline constexpr Field designSettings[] = {  // 10
    integer("designMethod", 0), integer("strengthDesignVariableId", 4),
    real("designIterationValues", 8, 8), integer("loadDesignVariableId", 72)};
inline constexpr Field swell[] = {  // 11
    real("swellHeight", 0), real("swellPeriod", 8)};
inline constexpr Field dam[] = {  // 42
    integer("damType", 0), real("damHeight", 8)};
inline constexpr Field profilePoint[] = {  // 12
    real("x", 0), real("z", 8), real("roughness", 16)};
inline constexpr Field forelandPoint[] = {  // 13
    real("x", 0), real("z", 8)};
inline constexpr Field forelandModel[] = {  // 14
    integer("model", 0)};
inline constexpr Field stabilityResult[] = {  // 45
    storedResult("waterLevel", 0), storedResult("beta", 8), integer("nrAlphas", 16), integer("alphaSetId", 20)};
inline constexpr Field mechanismTexts[] = {  // 37
    integer("mechanismId", 0), text("text1", 4, 255), text("text2", 259, 255),
    text("text3", 514, 255), text("referencePeriodText", 769, 255)};
inline constexpr Field windDirection[] = {  // 15
    integer("windDirectionId", 0), text("name", 4, 32), real("angle", 40),
    real("probability", 48), real("reservedReal1", 56), real("reservedReal2", 64),
    real("reservedReal3", 72)};
inline constexpr Field windWave[] = {  // 16
    integer("windDirectionId", 0), logical("isUsed", 4), real("setupHeight", 8),
    real("waveReductionFactor", 16)};
inline constexpr Field fetch[] = {  // 17
    integer("windDirectionId", 0), integer("nrFetchAreas", 4)};
inline constexpr Field fetchArea[] = {  // 18
    integer("windDirectionPosition", 0), integer("areaNumber", 4), real("length", 8),
    real("bottom", 16)};
inline constexpr Field loadDistribution[] = {  // 31
    integer("loadVariableId", 0), integer("windDirectionPosition", 4),
    integer("distributionType", 8), real("parameter1", 16), real("parameter2", 24),
    real("parameter3", 32), real("parameter4", 40), integer("partnerVariable", 48),
    integer("nrCorrelationParameters", 52), integer("correlationModel", 56),
    real("correlationParameter1", 64), real("correlationParameter2", 72),
    real("correlationParameter3", 80), real("correlationParameter4", 88),
    integer("durationLineType", 96), real("durationLineCoefficients", 104, 4),
    real("risePerWindDirection", 136), integer("distributionParametersId", 144),
    integer("distributionTableId", 148), integer("nrDistributionElements", 152),
    integer("distributionTableSetId", 156), integer("nrPeakDurationElements", 160),
    integer("peakDurationTableSetId", 164), integer("nrDurationLineElements", 168),
    integer("durationLineTableSetId", 172), integer("riseTargetVariable", 176),
    logical("isStochast", 180), integer("nrCorrectionFactors", 184),
    integer("nrCorrectionPairs", 188), integer("correctionPairsSetId", 192),
    integer("uncertaintyParametersSetId", 196), integer("uncertaintyVariableId", 200),
    integer("uncertaintyDistributionType", 204), integer("uncertaintyType", 208),
    integer("nrUncertaintyElements", 212), integer("nrUncertaintyRows", 216)};
inline constexpr Field numerics[] = {  // 20
    integer("subMechanismPosition", 0), integer("method", 4), integer("formStartMethod", 8),
    integer("formNumberOfIterations", 12), real("formRelaxationFactor", 16),
    real("formEpsBeta", 24), real("formEpsZfunc", 32), real("formEpsHOH", 40),
    integer("dsStartMethod", 48), integer("dSIterationMethod", 52),
    integer("dsMinNumberOfIterations", 56), integer("dsMaxNumberOfIterations", 60),
    real("dsVarCoefficient", 64), real("niUMin", 72), real("niUMax", 80),
    integer("niNumberOfIntervals", 88)};
inline constexpr Field resultTable[] = {  // 26
    integer("locationId", 0), integer("closingSituationId", 4), real("windDirectionAngle", 8),
    text("name", 16, 32), integer("variableId", 48), logical("repairNonDecreasingValues", 52),
    integer("nAxes", 56), text("axisInputVariableNames", 60, 32, 5), integer("axisSizes", 220, 5),
    integer("axisVariableIds", 240, 5)};
inline constexpr Field realArray[] = {  // 27, 28, 32
    {"values", 0, FieldKind::real, 8, 0}};
inline constexpr Field closingSituation[] = {  // 48
    integer("closingSituationId", 0), text("name", 4, 32)};
inline constexpr Field closingScenarioRule[] = {  // 29
    integer("closingSituationId", 0), text("name", 4, 32), integer("ruleData1", 36),
    integer("ruleData3", 40), integer("ruleData4", 44), real("probability", 48),
    integer("windDirectionPosition", 56), integer("scenarioKey", 60), integer("ruleId", 64),
    integer("ruleData2", 68)};
inline constexpr Field closingCriterion[] = {  // 43
    integer("closingCriterionId", 0), integer("criterionCode", 4), integer("criterionValue", 8),
    integer("schemaKey", 12), integer("schemaField", 16), integer("schemaValue", 20),
    integer("resultId", 24), storedResult("beta", 32), storedResult("resultValue", 40),
    integer("alphaVariableId", 48), storedResult("alpha", 56), storedResult("duration", 64)};
inline constexpr Field modelFactor[] = {  // 54
    integer("stationId", 0), integer("closingSituationId", 4),
    integer("resultVariableNumber", 8), real("mean", 16), real("standardDeviation", 24)};
inline constexpr Field seiche[] = {  // 24
    integer("stationId", 0), integer("nrPairs", 4), integer("setKey", 8)};
inline constexpr Field betaResult[] = {  // 33 (BetaResults)
    integer("betaId", 0), integer("parentBetaId", 4), integer("secondParentBetaId", 8),
    integer("ringCombinationMethod", 12), integer("presentationSectionId", 16),
    integer("mainMechanismId", 20), integer("mainMechanismCombinationMethod", 24),
    integer("sectionId", 28), integer("mechanismId", 32), integer("layerId", 36),
    integer("alternativeId", 40), integer("alphaSetId", 44), real("probability", 48),
    storedResult("beta", 56)};

template <std::size_t N>
constexpr RecordLayout layout(std::int32_t tableId, std::int32_t size, const Field (&fields)[N]) {
  return {tableId, size, fields, static_cast<std::int32_t>(N)};
}
template <std::size_t N>
constexpr RecordLayout layout(std::int32_t tableId, std::int32_t size,
                              const std::array<Field, N>& fields) {
  return {tableId, size, fields.data(), static_cast<std::int32_t>(N)};
}

} // namespace layoutFields

// Every input table, in table-id order.
inline constexpr RecordLayout recordLayouts[] = {
    layoutFields::layout(1, 291, layoutFields::area),
    layoutFields::layout(2, 291, layoutFields::project),
    layoutFields::layout(3, 268, layoutFields::mechanism),
    layoutFields::layout(4, 259, layoutFields::mechanismModel),
    layoutFields::layout(5, 616, layoutFields::variable),
    layoutFields::layout(6, 1304, layoutFields::subMechanism),
    layoutFields::layout(7, 280, layoutFields::faultTree),
    layoutFields::layout(8, 8, layoutFields::variableLink),
    layoutFields::layout(9, 1536, layoutFields::section),
    layoutFields::layout(10, 76, layoutFields::designSettings),
    layoutFields::layout(11, 16, layoutFields::swell),
    layoutFields::layout(12, 24, layoutFields::profilePoint),
    layoutFields::layout(13, 16, layoutFields::forelandPoint),
    layoutFields::layout(14, 4, layoutFields::forelandModel),
    layoutFields::layout(15, 80, layoutFields::windDirection),
    layoutFields::layout(16, 24, layoutFields::windWave),
    layoutFields::layout(17, 8, layoutFields::fetch),
    layoutFields::layout(18, 24, layoutFields::fetchArea),
    layoutFields::layout(19, 80, layoutFields::distribution),
    layoutFields::layout(20, 92, layoutFields::numerics),
    layoutFields::layout(21, 18, layoutFields::calculationScheme),
    layoutFields::layout(22, 68, layoutFields::hydraulicVariable),
    layoutFields::layout(23, 68, layoutFields::hydraulicVariable),
    layoutFields::layout(24, 12, layoutFields::seiche),
    layoutFields::layout(25, 48, layoutFields::lakeResult),
    layoutFields::layout(26, 260, layoutFields::resultTable),
    layoutFields::layout(27, 0, layoutFields::realArray),
    layoutFields::layout(28, 0, layoutFields::realArray),
    layoutFields::layout(29, 72, layoutFields::closingScenarioRule),
    layoutFields::layout(30, 616, layoutFields::variable),
    layoutFields::layout(31, 220, layoutFields::loadDistribution),
    layoutFields::layout(32, 0, layoutFields::realArray),
    layoutFields::layout(33, 64, layoutFields::betaResult),
    layoutFields::layout(37, 1024, layoutFields::mechanismTexts),
    layoutFields::layout(42, 16, layoutFields::dam),
    layoutFields::layout(43, 72, layoutFields::closingCriterion),
    layoutFields::layout(45, 24, layoutFields::stabilityResult),
    layoutFields::layout(48, 36, layoutFields::closingSituation),
    layoutFields::layout(49, 8, layoutFields::preparatorySubMechanism),
    layoutFields::layout(50, 8, layoutFields::preparatoryWaterLevel),
    layoutFields::layout(51, 80, layoutFields::distribution),
    layoutFields::layout(54, 32, layoutFields::modelFactor),
    layoutFields::layout(55, 255, layoutFields::sectionDataFile),
    layoutFields::layout(56, 1304, layoutFields::subMechanism)};

// The layout of a table id; null for an id that is no input table.
constexpr const RecordLayout* findLayout(std::int32_t tableId) {
  for (const RecordLayout& layout : recordLayouts) {
    if (layout.tableId == tableId) return &layout;
  }
  return nullptr;
}

// The field of that name in a layout; null when the layout has none.
constexpr const Field* findField(const RecordLayout& layout, std::string_view name) {
  for (std::int32_t i = 0; i < layout.fieldCount; ++i) {
    if (layout.fields[i].name == name) return &layout.fields[i];
  }
  return nullptr;
}

// The field of that name in the layout of a table id, found while compiling: a name the table
// does not have does not compile. Decoders read with it, for example
//   std::memcpy(&id, record + nativeIo::field(9, "station2.hrdLocationId").offset, 4);
// (Written without pointer tests, which the undefined-behaviour sanitizer makes non-constant.)
consteval const Field& field(std::int32_t tableId, std::string_view name) {
  for (const RecordLayout& layout : recordLayouts) {
    if (layout.tableId != tableId) continue;
    for (std::int32_t i = 0; i < layout.fieldCount; ++i) {
      if (layout.fields[i].name == name) return layout.fields[i];
    }
  }
  throw "no such field in the record layouts";
}

// True when every field lies inside its record, after the one before it and without overlap.
constexpr bool fieldsInOrder(const RecordLayout& layout) {
  std::int32_t end = 0;
  for (std::int32_t i = 0; i < layout.fieldCount; ++i) {
    const Field& f = layout.fields[i];
    if (f.offset < end || f.width <= 0 || f.count < 0) return false;
    end = f.offset + f.width * f.count;
    if (layout.size > 0 && end > layout.size) return false;
  }
  return true;
}
constexpr bool allFieldsInOrder() {
  for (const RecordLayout& layout : recordLayouts) {
    if (!fieldsInOrder(layout)) return false;
  }
  return true;
}
static_assert(allFieldsInOrder(), "a record layout has a field outside its record or out of order");

} // namespace nativeIo

#endif /* __cplusplus */

#endif /* TRIALDECK_NATIVE_IO_LIBRARY_H */
