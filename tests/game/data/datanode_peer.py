#!/usr/bin/env python3
"""The data-node text formats against Python's json and xml.etree.

  datanode_peer.py IN OUT XMLLINT

IN holds lines "DUMP<TAB>JSONHEX<TAB>XMLHEX" (texts in UTF-8, hex): each JSON
text is read with json (pairs kept in order, repeated names allowed), each
XML document with xml.etree, and both must give DUMP; xmllint --noout must
accept every XML document. For each tree OUT gets "JSONHEX<TAB>XMLHEX" of
texts Python writes itself, which the caller reads back.

DUMP: N<name> A<name>=<value> ... C( child dumps ) with names and values as
UTF-8 hex; nodes with no attribute anywhere below them are left out.
"""
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


def h(s):
    return s.encode('utf-8').hex()


def shown(node):
    return bool(node[1]) or any(shown(c) for c in node[2])


def dump(node):
    name, attrs, children = node
    kids = [dump(c) for c in children if shown(c)]
    return ' '.join(['N' + h(name)] + ['A%s=%s' % (h(k), h(v)) for k, v in attrs] + ['C('] + kids + [')'])


def text_of(v):
    if v is True:
        return 'True'
    if v is False:
        return 'False'
    return str(v)


def from_pairs(name, pairs):
    attrs, children = [], []
    for k, v in pairs:
        if isinstance(v, list):  # an object: its pairs
            children.append(from_pairs(k, v))
        elif v is not None:
            attrs.append((k, text_of(v)))
    return (name, attrs, children)


def from_json(text):
    top = json.loads(text, object_pairs_hook=lambda pairs: pairs)
    if not top:
        return ('', [], [])
    (name, inner), = top
    return from_pairs(name, inner)


def from_element(e):
    attrs, children = [], []
    for c in e:
        if len(c) == 0 and c.text is not None:
            attrs.append((c.tag, c.text))
        else:
            children.append(from_element(c))
    return (e.tag, attrs, children)


def to_json(node):
    name, attrs, children = node

    def body(n):
        _, a, cs = n
        parts = ['%s:%s' % (json.dumps(k, ensure_ascii=False), json.dumps(v, ensure_ascii=False)) for k, v in a]
        parts += ['%s:%s' % (json.dumps(c[0], ensure_ascii=False), body(c)) for c in cs if c[1] or c[2]]
        return '{' + ','.join(parts) + '}'
    return '{%s:%s}' % (json.dumps(name, ensure_ascii=False), body(node))


def to_xml(node):
    def build(n):
        name, a, cs = n
        e = ET.Element(name)
        for k, v in a:
            ET.SubElement(e, k).text = v
        for c in cs:
            if c[1] or c[2]:
                e.append(build(c))
        return e
    return ET.tostring(build(node), encoding='utf-8', xml_declaration=True).decode('utf-8')


def main():
    src, out, xmllint = sys.argv[1], sys.argv[2], sys.argv[3]
    bad = 0
    lines = open(src, encoding='ascii').read().splitlines()
    with tempfile.TemporaryDirectory() as d, open(out, 'w', encoding='ascii') as o:
        paths = []
        for i, line in enumerate(lines):
            want, jhex, xhex = line.split('\t')
            jtext = bytes.fromhex(jhex).decode('utf-8')
            xbytes = bytes.fromhex(xhex)
            got_json = dump(from_json(jtext))
            tree = from_element(ET.fromstring(xbytes))
            got_xml = dump(tree)
            for kind, got in (('json', got_json), ('xml', got_xml)):
                if got != want:
                    bad += 1
                    if bad < 5:
                        print('%s mismatch in tree %d:\n  want %s\n  got  %s' % (kind, i, want[:300], got[:300]))
            p = os.path.join(d, '%d.xml' % i)
            open(p, 'wb').write(xbytes)
            paths.append(p)
            o.write('%s\t%s\n' % (to_json(tree).encode('utf-8').hex(), to_xml(tree).encode('utf-8').hex()))
        r = subprocess.run([xmllint, '--noout'] + paths, capture_output=True, text=True)
        if r.returncode != 0:
            print('xmllint refused a document:', r.stderr[:500])
            bad += 1
    print('%d trees, %d mismatches' % (len(lines), bad))
    sys.exit(1 if bad or not lines else 0)


main()
