#pragma once
// The JSON pieces behind the parameter descriptions: reading a JSON file,
// reading description objects into a table, and reading and writing key lists.

#include <stratum/ParameterMeta.h>

#include <rapidjson/document.h>

#include <istream>
#include <string>
#include <vector>

namespace stratum {

// Parses the file into `document`. False, with a log line, when the path is
// not a regular file (a FIFO or device would block or never end), the file is
// larger than the configuration files' limit, does not open or does not parse.
// `error`, when given, receives the cause.
bool read_json_file(rapidjson::Document& document, const std::string& path,
                    std::string* error = nullptr);
// Parses the rest of an open stream; false, with the same log line, on a parse
// error. A UTF-8 byte order mark is refused, as JSON has none.
bool parse_json_stream(rapidjson::Document& document, std::istream& in,
                       std::string* error = nullptr);
// Parses a text exactly as parse_json_stream parses a file of that text.
bool parse_json_text(rapidjson::Document& document, const std::string& text,
                     std::string* error = nullptr);

// Adds one record per member of `descriptions` whose name the table lacks;
// a name it already maps is logged and skipped (the first description wins).
void processSub(const rapidjson::Value& descriptions, ParameterMetas& table);
// Fills `meta` from one description object; members of other JSON types than
// the ones expected are ignored.
void read_parameter_meta(const rapidjson::Value& description, ParameterMeta& meta);

// Appends the strings of the root's first "keys" member when it is an array.
void read_key_list(const rapidjson::Value& root, std::vector<std::string>& keys);
// {"keys":[...]} without white space; every key whole, embedded NULs included.
std::string write_key_list(const std::vector<std::string>& keys);

} // namespace stratum
