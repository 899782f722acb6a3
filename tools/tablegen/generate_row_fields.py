#!/usr/bin/env python3
"""Generates the table tool's row setters from the records' schema.

generate_row_fields.py SCHEMA OUTDIR writes OUTDIR/RowFields.h and
OUTDIR/RowFields.cpp: one holder of every top-level list and set, and
AddRow, which appends a row to a list (or to a list of a set, "Set.Field")
and sets its named fields from text.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'game', 'data', 'records'))
import generate_records as gr  # noqa: E402


def setter(records, r):
    out = [f'void SetField(game::{r.name}& row, const std::string& field, const std::string& value) {{']
    for f in r.fields:
        k = f.element or f.kind
        if f.element and k in records:
            continue  # lists of records are filled through their set
        if f.element:
            conv = {'string': 'ToText', 'wstring': 'ToText'}.get(k, f'Parse_{k}')
            out.append(f'    if (field == "{f.name}") {{ row.set_{f.name}(ParseList<{gr.cpp_type(records, gr.Field("x", k, None))}>(value, {conv})); return; }}')
        else:
            conv = {'string': 'ToText', 'wstring': 'ToText'}.get(k, f'Parse_{k}')
            out.append(f'    if (field == "{f.name}") {{ row.set_{f.name}({conv}(value)); return; }}')
    out.append(f'    throw std::runtime_error("{r.name} has no field " + field);')
    out.append('}')
    return out


def main():
    schema, outdir = sys.argv[1], sys.argv[2]
    records, order, lists = gr.parse(schema)
    sets = [r for r in order if r.kind == 'set']
    h = ['// Generated from RecordSchema.txt by generate_row_fields.py: do not edit.',
         '#pragma once', '#include <string>', '#include <utility>', '#include <vector>', '',
         '#include "game/data/records/TableRecords.h"', '', 'namespace zz::tablegen {', '',
         'struct AllLists {']
    for name, _, _ in lists:
        h.append(f'    game::{name} {name};')
    for s in sets:
        h.append(f'    game::{s.name} {s.name};')
    h += ['};', '',
          '// Appends a row to the named list ("List", or "Set.Field" for a list of',
          '// a set) with the named fields set; throws std::runtime_error.',
          'void AddRow(AllLists& lists, const std::string& list, const std::vector<std::pair<std::string, std::string>>& fields);',
          '', '// UTF-8 to the game\'s text.', 'game::Text ToText(const std::string& utf8);', '',
          '} // namespace zz::tablegen', '']
    c = ['// Generated from RecordSchema.txt by generate_row_fields.py: do not edit.',
         '#include "RowFields.h"', '', '#include <stdexcept>', '',
         'namespace zz::tablegen {', 'namespace {', '',
         'long long ParseInteger(const std::string& v, long long lo, long long hi) {',
         '    size_t used = 0;',
         '    long long n = 0;',
         '    try { n = std::stoll(v, &used, 0); } catch (const std::exception&) { used = 0; }',
         '    if (used != v.size() || v.empty() || n < lo || n > hi) throw std::runtime_error("not an integer in range: " + v);',
         '    return n;', '}',
         '// The schema picks which of these its fields use.',
         '[[maybe_unused]] int32_t Parse_int32(const std::string& v) { return static_cast<int32_t>(ParseInteger(v, INT32_MIN, INT32_MAX)); }',
         '[[maybe_unused]] int32_t Parse_code(const std::string& v) { return Parse_int32(v); }',
         '[[maybe_unused]] uint32_t Parse_uint32(const std::string& v) { return static_cast<uint32_t>(ParseInteger(v, 0, UINT32_MAX)); }',
         '[[maybe_unused]] int64_t Parse_int64(const std::string& v) { return static_cast<int64_t>(ParseInteger(v, INT64_MIN, INT64_MAX)); }',
         '[[maybe_unused]] uint64_t Parse_uint64(const std::string& v) {',
         '    size_t used = 0;',
         '    unsigned long long n = 0;',
         '    try { n = std::stoull(v, &used, 0); } catch (const std::exception&) { used = 0; }',
         '    if (used != v.size() || v.empty() || v[0] == \'-\') throw std::runtime_error("not an unsigned integer: " + v);',
         '    return n;', '}',
         '[[maybe_unused]] float Parse_float32(const std::string& v) {',
         '    size_t used = 0;',
         '    float f = 0;',
         '    try { f = std::stof(v, &used); } catch (const std::exception&) { used = 0; }',
         '    if (used != v.size() || v.empty()) throw std::runtime_error("not a number: " + v);',
         '    return f;', '}',
         '[[maybe_unused]] bool Parse_bool(const std::string& v) {',
         '    if (v == "1" || v == "true") return true;',
         '    if (v == "0" || v == "false") return false;',
         '    throw std::runtime_error("not a flag (0, 1, true, false): " + v);', '}',
         '// [a,b,c]; [] is empty.',
         'template <class T, class Conv> game::SharedList<T> ParseList(const std::string& v, Conv conv) {',
         '    if (v.size() < 2 || v.front() != \'[\' || v.back() != \']\') throw std::runtime_error("a list is [a,b,...]: " + v);',
         '    game::SharedList<T> out;',
         '    std::string body = v.substr(1, v.size() - 2);',
         '    if (body.empty()) return out;',
         '    size_t start = 0;',
         '    for (;;) {',
         '        size_t comma = body.find(\',\', start);',
         '        out.push_back(conv(body.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));',
         '        if (comma == std::string::npos) break;',
         '        start = comma + 1;',
         '    }',
         '    return out;', '}', '']
    for r in order:
        if r.kind in ('row', 'element'):
            c += setter(records, r)
            c.append('')
    c += ['template <class Row> void Fill(Row& row, const std::vector<std::pair<std::string, std::string>>& fields) {',
          '    for (const auto& [field, value] : fields) SetField(row, field, value);', '}', '',
          '} // namespace', '',
          'game::Text ToText(const std::string& s) {',
          '    game::Text out;',
          '    for (size_t i = 0; i < s.size();) {',
          '        unsigned char c = static_cast<unsigned char>(s[i]);',
          '        size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;',
          '        if (i + n > s.size()) throw std::runtime_error("cut UTF-8 text");',
          '        uint32_t cp = n == 1 ? c : (c & (0x7Fu >> n));',
          '        for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);',
          '        if (cp >= 0x10000) {',
          '            cp -= 0x10000;',
          '            out += static_cast<char16_t>(0xD800 + (cp >> 10));',
          '            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));',
          '        } else {',
          '            out += static_cast<char16_t>(cp);',
          '        }',
          '        i += n;',
          '    }',
          '    return out;', '}', '',
          'void AddRow(AllLists& lists, const std::string& list, const std::vector<std::pair<std::string, std::string>>& fields) {']
    for name, row, _ in lists:
        c.append(f'    if (list == "{name}") {{ lists.{name}.get_Rows().emplace_back(); Fill(lists.{name}.get_Rows().back(), fields); return; }}')
    for s in sets:
        for f in s.fields:
            c.append(f'    if (list == "{s.name}.{f.name}") {{ game::{f.element} row; Fill(row, fields); lists.{s.name}.get_{f.name}().push_back(row); return; }}')
    c += ['    throw std::runtime_error("no list " + list);', '}', '', '} // namespace zz::tablegen', '']
    os.makedirs(outdir, exist_ok=True)
    gr.write_if_changed(os.path.join(outdir, 'RowFields.h'), '\n'.join(h))
    gr.write_if_changed(os.path.join(outdir, 'RowFields.cpp'), '\n'.join(c))


if __name__ == '__main__':
    main()
