#!/usr/bin/env python3
"""Generates the table record classes from RecordSchema.txt.

generate_records.py SCHEMA OUTDIR writes, in OUTDIR/game/data/records/:
  TableRecords.h / TableRecords.cpp          the records, list wrappers and sets
  TableRecordsTestKit.h / TableRecordsTestKit.cpp
                                             value dumps, random filling and a
                                             registry of the top-level kinds,
                                             for the suites and benchmarks
"""
import os
import sys

SCALARS = {
    # kind: (C++ type, fixed bytes, writer, reader)
    'int32': ('int32_t', 4, 'WriteInt32', 'ReadInt32'),
    'code': ('int32_t', 4, 'WriteInt32', 'ReadInt32'),
    'uint32': ('uint32_t', 4, 'WriteUInt32', 'ReadUInt32'),
    'int64': ('int64_t', 8, 'WriteInt64', 'ReadInt64'),
    'uint64': ('uint64_t', 8, 'WriteUInt64', 'ReadUInt64'),
    'float32': ('float', 4, 'WriteSingle', 'ReadSingle'),
    'bool': ('bool', 1, 'WriteBoolean', 'ReadBoolean'),
}
TEXTS = {'string': ('WriteString', 'ReadString', 'GetStringSize'),
         'wstring': ('WriteWideString', 'ReadWideString', 'GetWideStringSize')}
TEXT = '::zz::game::Text'


class Field:
    def __init__(self, name, kind, default):
        self.name, self.kind, self.default = name, kind, default
        self.element = kind[5:-1] if kind.startswith('list<') else None


class Record:
    def __init__(self, name, kind):
        self.name, self.kind = name, kind  # kind: row, element, set
        self.fields, self.derived, self.table = [], [], None


def parse(path):
    records, lists, order = {}, [], []
    current = None
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            line = raw.split('#', 1)[0].rstrip()
            if not line.strip():
                continue
            words = line.split()
            where = f'{path}:{number}'
            if not raw[0].isspace():
                current = None
            if words[0] in ('record', 'set') and not raw[0].isspace():
                kind = 'set' if words[0] == 'set' else (words[2] if len(words) > 2 else 'row')
                current = Record(words[1], kind)
                if words[0] == 'set' and len(words) > 2:
                    current.table = words[2]
                if current.name in records:
                    sys.exit(f'{where}: {current.name} declared twice')
                records[current.name] = current
                order.append(current)
            elif words[0] == 'list' and not raw[0].isspace():
                lists.append((words[1], words[2], words[3]))
            elif words[0] == 'derived' and not raw[0].isspace():
                records[words[1]].derived.append(line.split(None, 2)[2])
            elif raw[0].isspace() and current is not None:
                if len(words) not in (2, 3):
                    sys.exit(f'{where}: field needs a name, a kind and an optional default')
                current.fields.append(Field(words[0], words[1], words[2] if len(words) == 3 else None))
            else:
                sys.exit(f'{where}: cannot read "{line.strip()}"')
    for name, row, _ in lists:
        if row not in records:
            sys.exit(f'list {name}: no record {row}')
    for r in order:
        for f in r.fields:
            k = f.element or f.kind
            if k not in SCALARS and k not in TEXTS and k not in records:
                sys.exit(f'{r.name}.{f.name}: unknown kind {f.kind}')
    return records, order, lists


def cpp_type(records, f):
    if f.element:
        e = f.element
        inner = SCALARS[e][0] if e in SCALARS else (TEXT if e in TEXTS else e)
        return f'::zz::game::SharedList<{inner}>'
    if f.kind in SCALARS:
        return SCALARS[f.kind][0]
    return TEXT


def is_value(f):
    return not f.element and f.kind in SCALARS


def initializer(f):
    if not is_value(f):
        return ''
    d = f.default
    if f.kind == 'bool':
        return f' = {"true" if d == "true" else "false"}'
    if f.kind == 'float32':
        return f' = {d or "0"}f' if d and '.' in d else f' = {d or "0"}'
    return f' = {d or "0"}'


def fixed_size(records, r):
    size = 0
    for f in r.fields:
        if f.element:
            size += 2
        elif f.kind in SCALARS:
            size += SCALARS[f.kind][1]
    return size


def header(records, order, lists):
    out = ['// Generated from RecordSchema.txt by generate_records.py: do not edit.',
           '#pragma once',
           '#include <cstdint>',
           '#include <utility>',
           '#include <vector>',
           '',
           '#include "game/data/records/RecordValues.h"',
           '#include "game/network/encoding/KernelText.h"',
           '#include "game/network/encoding/SharedList.h"',
           '',
           'namespace zz::game {',
           '',
           'class GameBinaryWriter;',
           'class GameBinaryReader;',
           '']
    for r in order:
        out.append(f'class {r.name} {{')
        out.append('public:')
        out.append(f'    {r.name}() = default;')
        if r.kind == 'set':
            out.append(f'    {r.name}(const {r.name}&) = delete;')
            out.append(f'    {r.name}& operator=(const {r.name}&) = delete;')
            out.append(f'    {r.name}({r.name}&&) = default;')
            out.append(f'    {r.name}& operator=({r.name}&&) = default;')
        else:
            out.append('    // Shallow: the lists are shared with the source.')
            out.append(f'    {r.name}(const {r.name}&) = default;')
            out.append(f'    {r.name}& operator=(const {r.name}&) = default;')
        out.append('')
        for f in r.fields:
            t = cpp_type(records, f)
            if is_value(f):
                out.append(f'    {t} get_{f.name}() const {{ return {f.name}_; }}')
                out.append(f'    void set_{f.name}({t} value) {{ {f.name}_ = value; }}')
            else:
                out.append(f'    const {t}& get_{f.name}() const {{ return {f.name}_; }}')
                out.append(f'    {t}& get_{f.name}() {{ return {f.name}_; }}')
                out.append(f'    void set_{f.name}({t} value) {{ {f.name}_ = std::move(value); }}')
        if r.kind == 'set':
            lt = cpp_type(records, r.fields[0])
            out.append(f'    static constexpr int32_t kListCount = {len(r.fields)};')
            out.append('    // The table class that reads this set (empty: none).')
            out.append(f'    static constexpr const char* kTableName = "{r.table or ""}";')
            out.append('    // The list at `index` (0-based); the index error outside the lists.')
            out.append(f'    {lt}& GetList(int32_t index);')
            out.append(f'    const {lt}& GetList(int32_t index) const;')
        out.append('')
        out.append('    int32_t GetSize() const;')
        out.append('    // False, before anything is written, when a byte string is longer')
        out.append('    // than the reader accepts.')
        out.append('    bool Write(GameBinaryWriter& writer) const;')
        out.append('    bool Read(GameBinaryReader& reader);')
        out.append('    // Every byte string (fields and list elements) within the reader\'s limit.')
        out.append('    bool FitsReader() const;')
        for d in r.derived:
            out.append(f'    {d}')
        out.append('')
        out.append('private:')
        for f in r.fields:
            out.append(f'    {cpp_type(records, f)} {f.name}_{initializer(f)};')
        out.append('};')
        out.append('')
    for name, row, table in lists:
        out.append(f'class {name} {{')
        out.append('public:')
        tname = '' if table == 'none' else table
        out.append(f'    using Row = {row};')
        out.append(f'    // The table class that reads this list (empty: none).')
        out.append(f'    static constexpr const char* kTableName = "{tname}";')
        out.append(f'    const std::vector<{row}>& get_Rows() const {{ return Rows_; }}')
        out.append(f'    std::vector<{row}>& get_Rows() {{ return Rows_; }}')
        out.append(f'    void set_Rows(std::vector<{row}> rows) {{ Rows_ = std::move(rows); }}')
        out.append('    int32_t GetSize() const;')
        out.append('    bool Write(GameBinaryWriter& writer) const;')
        out.append('    bool Read(GameBinaryReader& reader);')
        out.append('')
        out.append('private:')
        out.append(f'    std::vector<{row}> Rows_;')
        out.append('};')
        out.append('')
    for r in order:
        out.append(f'static_assert(TableRecord<{r.name}>);')
    for name, _, _ in lists:
        out.append(f'static_assert(TableRecord<{name}>);')
    out.append('')
    out.append('} // namespace zz::game')
    return '\n'.join(out) + '\n'


def source(records, order, lists):
    out = ['// Generated from RecordSchema.txt by generate_records.py: do not edit.',
           '#include "game/data/records/TableRecords.h"',
           '',
           '#include "game/network/encoding/GameBinary.h"',
           '#include "game/network/encoding/KernelErrors.h"',
           '',
           'namespace zz::game {',
           '',
           'namespace {',
           'constexpr size_t kTextLimit = GameBinaryReader::kByteStringLimit;',
           '',
           'bool WriteStrings(GameBinaryWriter& writer, const SharedList<Text>& list) {',
           '    writer.WriteUInt16(GameBinaryWriter::CheckedCount(list.size()));',
           '    for (const Text& t : list)',
           '        if (!GameBinaryWriter::WriteString(&writer, t)) return false;',
           '    return true;',
           '}',
           '',
           'bool ReadStrings(GameBinaryReader& reader, SharedList<Text>& list) {',
           '    uint16_t count = reader.ReadUInt16();',
           '    list.reserve(list.size() + count);',
           '    for (uint16_t i = 0; i < count; ++i) {',
           '        Text t;',
           '        if (!GameBinaryReader::ReadString(&reader, t)) return false;',
           '        list.push_back(std::move(t));',
           '    }',
           '    return true;',
           '}',
           '',
           'bool WriteFloats(GameBinaryWriter& writer, const SharedList<float>& list) {',
           '    writer.WriteUInt16(GameBinaryWriter::CheckedCount(list.size()));',
           '    for (float v : list) writer.WriteSingle(v);',
           '    return true;',
           '}',
           '',
           'bool ReadFloats(GameBinaryReader& reader, SharedList<float>& list) {',
           '    uint16_t count = reader.ReadUInt16();',
           '    list.reserve(list.size() + count);',
           '    for (uint16_t i = 0; i < count; ++i) list.push_back(reader.ReadSingle());',
           '    return true;',
           '}',
           '',
           'bool StringsFit(const SharedList<Text>& list) {',
           '    for (const Text& t : list)',
           '        if (t.size() > kTextLimit) return false;',
           '    return true;',
           '}',
           '',
           'template <class List>',
           'bool RowsFit(const List& list) {',
           '    for (const auto& row : list)',
           '        if (!row.FitsReader()) return false;',
           '    return true;',
           '}',
           '',
           'int32_t StringsSize(const SharedList<Text>& list) {',
           '    int32_t size = 0;',
           '    for (const Text& t : list) size += GameBinaryWriter::GetStringSize(t);',
           '    return size;',
           '}',
           '',
           'int32_t Count4(size_t count) { return 4 * static_cast<int32_t>(GameBinaryWriter::CheckedCount(count)); }',
           '} // namespace',
           '']
    for r in order:
        n = r.name
        # GetSize
        out.append(f'int32_t {n}::GetSize() const {{')
        out.append(f'    int32_t size = {fixed_size(records, r)};')
        for f in r.fields:
            if f.element:
                e = f.element
                if e in SCALARS:
                    out.append(f'    size += Count4({f.name}_.size());')
                elif e == 'string':
                    out.append(f'    size += StringsSize({f.name}_);')
                else:
                    out.append(f'    size += GameBinaryWriter::GetListSize({f.name}_) - 2;')
            elif f.kind in TEXTS:
                out.append(f'    size += GameBinaryWriter::{TEXTS[f.kind][2]}({f.name}_);')
        out.append('    return size;')
        out.append('}')
        out.append('')
        # FitsReader
        out.append(f'bool {n}::FitsReader() const {{')
        checks = []
        for f in r.fields:
            if f.kind == 'string':
                checks.append(f'{f.name}_.size() <= kTextLimit')
            elif f.element == 'string':
                checks.append(f'StringsFit({f.name}_)')
            elif f.element and f.element in records:
                checks.append(f'RowsFit({f.name}_)')
        out.append('    return ' + (' &&\n           '.join(checks) if checks else 'true') + ';')
        out.append('}')
        out.append('')
        # Write
        out.append(f'bool {n}::Write(GameBinaryWriter& writer) const {{')
        out.append('    if (!FitsReader()) return false;')
        for f in r.fields:
            if f.element:
                e = f.element
                if e in ('int32', 'code'):
                    call = f'GameBinaryWriter::WriteInt32List(&writer, {f.name}_.Items())'
                elif e == 'float32':
                    call = f'WriteFloats(writer, {f.name}_)'
                elif e == 'string':
                    call = f'WriteStrings(writer, {f.name}_)'
                elif e in records:
                    call = f'GameBinaryWriter::WriteList(&writer, {f.name}_)'
                else:
                    sys.exit(f'{n}.{f.name}: lists of {e} are not supported')
            elif f.kind in SCALARS:
                call = f'GameBinaryWriter::{SCALARS[f.kind][2]}(&writer, {f.name}_)'
            else:
                call = f'GameBinaryWriter::{TEXTS[f.kind][0]}(&writer, {f.name}_)'
            out.append(f'    if (!{call}) return false;')
        out.append('    return true;')
        out.append('}')
        out.append('')
        # Read
        out.append(f'bool {n}::Read(GameBinaryReader& reader) {{')
        for f in r.fields:
            if f.element:
                e = f.element
                if e in ('int32', 'code'):
                    call = f'GameBinaryReader::ReadInt32List(&reader, {f.name}_.Items())'
                elif e == 'float32':
                    call = f'ReadFloats(reader, {f.name}_)'
                elif e == 'string':
                    call = f'ReadStrings(reader, {f.name}_)'
                else:
                    call = f'GameBinaryReader::ReadList(&reader, {f.name}_)'
                out.append(f'    if (!{call}) return false;')
            elif f.kind in SCALARS:
                t, _, _, rd = SCALARS[f.kind]
                out.append(f'    {{')
                out.append(f'        {t} value{{}};')
                out.append(f'        if (!GameBinaryReader::{rd}(&reader, value)) return false;')
                out.append(f'        {f.name}_ = value;')
                out.append(f'    }}')
            else:
                out.append(f'    if (!GameBinaryReader::{TEXTS[f.kind][1]}(&reader, {f.name}_)) return false;')
        out.append('    return true;')
        out.append('}')
        out.append('')
        if r.kind == 'set':
            lt = cpp_type(records, r.fields[0])
            for const in ('', 'const '):
                out.append(f'{const}{lt}& {n}::GetList(int32_t index) {const}{{')
                out.append('    switch (index) {')
                for i, f in enumerate(r.fields):
                    out.append(f'    case {i}: return {f.name}_;')
                out.append('    }')
                out.append(f'    throw IndexOutOfRangeError("{n}: no list at this index");')
                out.append('}')
                out.append('')
    for name, row, _ in lists:
        out.append(f'int32_t {name}::GetSize() const {{ return GameBinaryWriter::GetListSize(Rows_); }}')
        out.append('')
        out.append(f'bool {name}::Write(GameBinaryWriter& writer) const {{')
        out.append('    if (!RowsFit(Rows_)) return false;')
        out.append('    return GameBinaryWriter::WriteList(&writer, Rows_);')
        out.append('}')
        out.append('')
        out.append(f'bool {name}::Read(GameBinaryReader& reader) {{ return GameBinaryReader::ReadList(&reader, Rows_); }}')
        out.append('')
    out.append('} // namespace zz::game')
    return '\n'.join(out) + '\n'


def testkit_header(records, order, lists):
    out = ['// Generated from RecordSchema.txt by generate_records.py: do not edit.',
           '// Value dumps, random filling and the registry of the top-level kinds (list',
           '// wrappers and sets) for the record suites and benchmarks.',
           '#pragma once',
           '#include <cstdint>',
           '#include <random>',
           '#include <string>',
           '#include <vector>',
           '',
           '#include "game/data/records/TableRecords.h"',
           '',
           'namespace zz::game::recordkit {',
           '',
           'class Random {',
           'public:',
           '    explicit Random(uint64_t seed) : engine_(seed) {}',
           '    uint64_t Bits() { return engine_(); }',
           '    int32_t Int32() { return static_cast<int32_t>(Bits()); }',
           '    uint32_t UInt32() { return static_cast<uint32_t>(Bits()); }',
           '    int64_t Int64() { return static_cast<int64_t>(Bits()); }',
           '    uint64_t UInt64() { return Bits(); }',
           '    bool Bool() { return Bits() & 1; }',
           '    float Float();      // any bits but a NaN',
           '    size_t Count();     // 0..4',
           '    Text ByteText();    // codes 0..255, now and then 4096 long',
           '    Text WideText();    // any code units',
           'private:',
           '    std::mt19937_64 engine_;',
           '};',
           '',
           '// Kind-neutral dumps: ints in decimal, bools 0/1, floats as 8 hex digits of',
           '// their bits, texts as "hex code units", lists [a,b], records {a;b}.',
           'std::string DumpText(const Text& text);',
           'std::string DumpFloat(float value);',
           '']
    for r in order:
        out.append(f'std::string Dump(const {r.name}& value);')
        out.append(f'void Fill({r.name}& value, Random& random);')
    for name, _, _ in lists:
        out.append(f'std::string Dump(const {name}& value);')
        out.append(f'void Fill({name}& value, Random& random, size_t rows);')
    out += ['',
            'struct Result {',
            '    bool ok = false;',
            '    std::string dump;',
            '    std::vector<uint8_t> bytes;',
            '    int32_t size = 0;',
            '};',
            '',
            'struct Kind {',
            '    const char* name;',
            '    // Reads `bytes`, dumps what was read and writes it again.',
            '    Result (*roundTrip)(const std::vector<uint8_t>& bytes);',
            '    // A random value (rows rows for a list wrapper; seed 0: defaults), its',
            '    // dump and bytes.',
            '    Result (*random)(uint64_t seed, size_t rows);',
            '};',
            '',
            'const std::vector<Kind>& Kinds();',
            '',
            '} // namespace zz::game::recordkit']
    return '\n'.join(out) + '\n'


def testkit_source(records, order, lists):
    out = ['// Generated from RecordSchema.txt by generate_records.py: do not edit.',
           '#include "game/data/records/TableRecordsTestKit.h"',
           '',
           '#include <cmath>',
           '#include <cstdio>',
           '#include <cstring>',
           '',
           '#include "game/network/encoding/GameBinary.h"',
           '',
           'namespace zz::game::recordkit {',
           '',
           'float Random::Float() {',
           '    for (;;) {',
           '        uint32_t bits = UInt32();',
           '        float f;',
           '        std::memcpy(&f, &bits, 4);',
           '        if (!std::isnan(f)) return f;',
           '    }',
           '}',
           '',
           'size_t Random::Count() { return Bits() % 5; }',
           '',
           'Text Random::ByteText() {',
           '    size_t n = Bits() % 64 == 0 ? 4096 : Bits() % 12;',
           '    Text t(n, u\'\\0\');',
           '    for (auto& c : t) c = static_cast<char16_t>(Bits() & 0xFF);',
           '    return t;',
           '}',
           '',
           'Text Random::WideText() {',
           '    Text t(Bits() % 12, u\'\\0\');',
           '    for (auto& c : t) c = static_cast<char16_t>(Bits() & 0xFFFF);',
           '    return t;',
           '}',
           '',
           'std::string DumpText(const Text& text) {',
           '    std::string s = "\\"";',
           '    char hex[8];',
           '    for (char16_t c : text) {',
           '        std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(c));',
           '        s += hex;',
           '    }',
           '    return s + "\\"";',
           '}',
           '',
           'std::string DumpFloat(float value) {',
           '    uint32_t bits;',
           '    std::memcpy(&bits, &value, 4);',
           '    char hex[12];',
           '    std::snprintf(hex, sizeof hex, "%08x", bits);',
           '    return hex;',
           '}',
           '',
           'namespace {',
           '[[maybe_unused]] std::string DumpScalar(int32_t v) { return std::to_string(v); }',
           '[[maybe_unused]] std::string DumpScalar(uint32_t v) { return std::to_string(v); }',
           '[[maybe_unused]] std::string DumpScalar(int64_t v) { return std::to_string(v); }',
           '[[maybe_unused]] std::string DumpScalar(uint64_t v) { return std::to_string(v); }',
           '[[maybe_unused]] std::string DumpScalar(bool v) { return v ? "1" : "0"; }',
           '[[maybe_unused]] std::string DumpScalar(float v) { return DumpFloat(v); }',
           '[[maybe_unused]] std::string DumpScalar(const Text& v) { return DumpText(v); }',
           '',
           'template <class List>',
           'std::string DumpList(const List& list) {',
           '    std::string s = "[";',
           '    bool first = true;',
           '    for (const auto& e : list) {',
           '        if (!first) s += ",";',
           '        first = false;',
           '        if constexpr (requires { DumpScalar(e); }) s += DumpScalar(e);',
           '        else s += Dump(e);',
           '    }',
           '    return s + "]";',
           '}',
           '} // namespace',
           '']
    gen = {'int32': 'random.Int32()', 'code': 'random.Int32()', 'uint32': 'random.UInt32()',
           'int64': 'random.Int64()', 'uint64': 'random.UInt64()', 'float32': 'random.Float()',
           'bool': 'random.Bool()', 'string': 'random.ByteText()', 'wstring': 'random.WideText()'}
    for r in order:
        out.append(f'std::string Dump(const {r.name}& value) {{')
        parts = []
        for f in r.fields:
            if f.element:
                parts.append(f'DumpList(value.get_{f.name}())')
            else:
                parts.append(f'DumpScalar(value.get_{f.name}())')
        out.append('    return "{" + ' + ' + ";" + '.join(parts) + ' + "}";')
        out.append('}')
        out.append('')
        out.append(f'void Fill({r.name}& value, Random& random) {{')
        for f in r.fields:
            if f.element:
                e = f.element
                out.append(f'    {{')
                out.append(f'        {cpp_type(records, f)} list;')
                out.append(f'        for (size_t i = random.Count(); i > 0; --i) {{')
                if e in records:
                    out.append(f'            {e} element;')
                    out.append(f'            Fill(element, random);')
                    out.append(f'            list.push_back(std::move(element));')
                else:
                    out.append(f'            list.push_back({gen[e]});')
                out.append(f'        }}')
                out.append(f'        value.set_{f.name}(std::move(list));')
                out.append(f'    }}')
            else:
                out.append(f'    value.set_{f.name}({gen[f.kind]});')
        out.append('}')
        out.append('')
    for name, row, _ in lists:
        out.append(f'std::string Dump(const {name}& value) {{ return DumpList(value.get_Rows()); }}')
        out.append('')
        out.append(f'void Fill({name}& value, Random& random, size_t rows) {{')
        out.append(f'    std::vector<{row}> list(rows);')
        out.append('    for (auto& row : list) Fill(row, random);')
        out.append('    value.set_Rows(std::move(list));')
        out.append('}')
        out.append('')
    out += ['namespace {',
            'template <class T>',
            'Result RoundTrip(const std::vector<uint8_t>& bytes) {',
            '    Result result;',
            '    MemoryStream in(bytes);',
            '    GameBinaryReader reader(in);',
            '    T value;',
            '    result.ok = value.Read(reader) && in.Position() == bytes.size();',
            '    result.dump = Dump(value);',
            '    result.size = value.GetSize();',
            '    MemoryStream out;',
            '    GameBinaryWriter writer(out, false);  // the stream back end grows the stream',
            '    result.ok = value.Write(writer) && result.ok;',
            '    result.bytes = out.Bytes();',
            '    return result;',
            '}',
            '',
            'template <class T>',
            'Result MakeRandom(uint64_t seed, size_t rows) {',
            '    Result result;',
            '    Random random(seed);',
            '    T value;',
            '    if constexpr (requires { value.get_Rows(); }) {',
            '        // Seed 0: default-constructed rows.',
            '        if (seed == 0) value.get_Rows().resize(rows);',
            '        else Fill(value, random, rows);',
            '    } else if (seed != 0) {',
            '        Fill(value, random);',
            '    }',
            '    result.dump = Dump(value);',
            '    result.size = value.GetSize();',
            '    MemoryStream out;',
            '    GameBinaryWriter writer(out, false);  // the stream back end grows the stream',
            '    result.ok = value.Write(writer);',
            '    result.bytes = out.Bytes();',
            '    return result;',
            '}',
            '} // namespace',
            '',
            'const std::vector<Kind>& Kinds() {',
            '    static const std::vector<Kind> kinds = {']
    tops = [n for n, _, _ in lists] + [r.name for r in order if r.kind == 'set']
    for t in tops:
        out.append(f'        {{"{t}", &RoundTrip<{t}>, &MakeRandom<{t}>}},')
    out += ['    };',
            '    return kinds;',
            '}',
            '',
            '} // namespace zz::game::recordkit']
    return '\n'.join(out) + '\n'


def write_if_changed(path, text):
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def main():
    schema, outdir = sys.argv[1], sys.argv[2]
    records, order, lists = parse(schema)
    target = os.path.join(outdir, 'game', 'data', 'records')
    os.makedirs(target, exist_ok=True)
    write_if_changed(os.path.join(target, 'TableRecords.h'), header(records, order, lists))
    write_if_changed(os.path.join(target, 'TableRecords.cpp'), source(records, order, lists))
    write_if_changed(os.path.join(target, 'TableRecordsTestKit.h'), testkit_header(records, order, lists))
    write_if_changed(os.path.join(target, 'TableRecordsTestKit.cpp'), testkit_source(records, order, lists))


if __name__ == '__main__':
    main()
