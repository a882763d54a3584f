#!/usr/bin/python3
"""Our words for the buttons that stand beside the toolkit's stock buttons
are the toolkit's own, in every language whose toolkit catalog is installed.

Usage: toolkit_words_test.py LANGUAGES OUR_CATALOG_DIR TOOLKIT_LOCALE_DIR

LANGUAGES is the language list (strings/languages.txt); OUR_CATALOG_DIR holds the compiled sources TAG.mo of the string table;
TOOLKIT_LOCALE_DIR/TAG/LC_MESSAGES/gtk20.mo are the toolkit's catalogs. A
language whose toolkit catalog is not installed is skipped."""

import os
import re
import struct
import sys
import unittest

TOOLKIT_LOCALE_DIR = sys.argv.pop(3)
OUR_CATALOG_DIR = sys.argv.pop(2)
LANGUAGES_FILE = sys.argv.pop(1)


def translated_languages(path):
    """The tags of the language list, English left out."""
    with open(path, encoding="utf-8") as f:
        lines = [line.split() for line in f]
    tags = [fields[0] for fields in lines if fields and not fields[0].startswith("#")]
    return [tag for tag in tags if tag != "en"]


LANGUAGES = translated_languages(LANGUAGES_FILE)


def read_mo(path):
    """{key: translation} of a compiled catalog; a key with a context is
    "context\\x04msgid"."""
    with open(path, "rb") as f:
        data = f.read()
    order = "<" if struct.unpack_from("<I", data)[0] == 0x950412DE else ">"
    _, count, originals, translations = struct.unpack_from(order + "4I", data, 4)

    def text(table, index):
        length, offset = struct.unpack_from(order + "2I", data, table + 8 * index)
        return data[offset:offset + length].decode("utf-8")

    return {text(originals, i): text(translations, i) for i in range(count)}


def stock_word(toolkit, msgid):
    """The toolkit's word for a stock item, without its access key."""
    label = toolkit.get("Stock label\x04" + msgid, toolkit.get(msgid, msgid))
    return re.sub(r"\(_[A-Za-z]\)", "", label).replace("_", "").strip()


def ours(catalog, string_id):
    return next(text for key, text in catalog.items() if key.startswith(string_id + "\x04"))


class ToolkitWordsTest(unittest.TestCase):
    def test_our_words_are_the_toolkits(self):
        for tag in LANGUAGES:
            with self.subTest(language=tag):
                toolkit_path = os.path.join(TOOLKIT_LOCALE_DIR, tag, "LC_MESSAGES", "gtk20.mo")
                if not os.path.exists(toolkit_path):
                    self.skipTest("no toolkit catalog " + toolkit_path)
                toolkit = read_mo(toolkit_path)
                catalog = read_mo(os.path.join(OUR_CATALOG_DIR, tag + ".mo"))
                add = stock_word(toolkit, "_Add")
                remove = stock_word(toolkit, "_Remove")
                delete = stock_word(toolkit, "_Delete")
                preferences = stock_word(toolkit, "_Preferences")
                # The buttons that are the toolkit's words...
                self.assertEqual(ours(catalog, "11004"), add)
                self.assertEqual(ours(catalog, "11009"), remove)
                # ... and those that hold them, in either case.
                for string_id, word in [("11005", add), ("11012", add), ("11013", add),
                                        ("11006", delete), ("11007", delete),
                                        ("11400", preferences)]:
                    self.assertIn(word.casefold(), ours(catalog, string_id).casefold(),
                                  string_id)


if __name__ == "__main__":
    unittest.main()
