#pragma once

#include <QString>

// Builds a database file from resources/createdb.sql of the source tree (or
// another schema file); returns false and prints the failing statement when
// a statement fails. An existing file at path is replaced.
bool veBuildFixtureDatabase(const QString &path, const QString &schemaFile = QString());

// The schema file of the source tree.
QString veSchemaFile();
