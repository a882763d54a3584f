#!/usr/bin/python3
"""The text and access key rules of gen_string_table.py: broken texts and
keys are reported, good ones pass; and the language list it reads.
Usage: gen_string_table_test.py PATH/TO/gen_string_table.py"""

import importlib.util
import os
import sys
import tempfile
import unittest

generator_source = importlib.util.spec_from_file_location("gen_string_table", sys.argv.pop(1))
gen = importlib.util.module_from_spec(generator_source)
generator_source.loader.exec_module(gen)

JOINED_EN = ("Blocking may disable functionality on some web sites. This will also "
             "delete all data.")


def problems(string_id, text, tag="de", suffix="de", english="Some text"):
    return gen.text_problems(string_id, text, english, tag, suffix)


class TextRulesTest(unittest.TestCase):
    def test_good_texts_pass(self):
        good = [
            (21201, "%d Byte", "de", "de", "%d bytes"),
            (21203, "%.2f MB", "de", "de", "%.2f MB"),
            (11401, "Seite angeben, die angezeigt werden soll %s", "de", "de", ""),
            (13000, "http://www.velmora.com/go/learn_zp_settings_privacy_controls_cz",
             "cs", "cz", ""),
            (13009, "https://www.velmora.com/go/zintar-player-updates", "en", "en", ""),
            (13009, "https://www.velmora.com/go/zintar-player-updates-br", "pt_BR", "br", ""),
            (21101, JOINED_EN, "en", "en", ""),
            (21101, "すべてのサイトをブロックすると機能が無効になります。これにより削除されます。",
             "ja", "jp", ""),
            (91001, "Example: www.velmora.com, velmora.com", "en", "en", ""),
            (91001, "例：www.velmora.com, velmora.com", "ja", "jp", ""),
            (91001, "Exemple\u00a0: www.velmora.com, velmora.com", "fr", "fr", ""),
            (11005, "Hinzufügen…", "de", "de", "Add…"),
            (21002, "this computer's use", "en", "en", ""),
            (21108, "Lorsque ce site veut utiliser le stockage local\u00a0:", "fr", "fr", ""),
        ]
        for string_id, text, tag, suffix, english in good:
            self.assertEqual(problems(string_id, text, tag, suffix, english), [], text)

    def test_broken_texts_are_reported(self):
        broken = [
            (21201, "%d Byte (%)", "de", "de", ""),        # a second "%"
            (21201, "%i Byte", "de", "de", ""),            # another conversion
            (21203, "%.1f MB", "de", "de", ""),            # another precision
            (11401, "Seite angeben", "de", "de", ""),      # conversion dropped
            (21000, "100 % Speicher", "de", "de", ""),     # "%" outside the formats
            (21002, "Daten <b>fett</b>", "de", "de", ""),
            (21002, "Daten & mehr", "de", "de", ""),
            (13000, "http://www.velmora.com/go/learn_zp_settings_privacy_controls_en",
             "cs", "cz", ""),                                # English suffix
            (13009, "https://www.velmora.com/go/zintar-player-updates_de", "de", "de", ""),
            (13009, "https://velmora.com/go/zintar-player-updates-de", "de", "de", ""),
            (21101, JOINED_EN.replace("sites. This", "sites.This"), "en", "en", ""),
            (21101, JOINED_EN.replace("sites. This", "sites.  This"), "en", "en", ""),
            (21101, "Ein Satz ohne zweiten.", "de", "de", ""),
            (91001, "Beispiel: www.example.com, example.com", "de", "de", ""),
            (91001, "www.velmora.com, velmora.com", "de", "de", ""),
            (11005, "Hinzufügen...", "de", "de", "Add…"),
            (11005, "Hinzufügen", "de", "de", "Add…"),
            (21002, "Daten des Computer's", "de", "de", ""),
            (21002, "\"Daten\"", "de", "de", ""),
            (21108, "Lorsque ce site veut utiliser le stockage local :", "fr", "fr", ""),
            (21000, " Speicher", "de", "de", ""),
        ]
        for string_id, text, tag, suffix, english in broken:
            self.assertNotEqual(problems(string_id, text, tag, suffix, english), [], text)


class AccessKeyRulesTest(unittest.TestCase):
    TEXTS = {"11004": "Hinzufügen", "21005": "Nachfragen, bevor neue Websites speichern",
             "21001": "Einstellungen"}
    CONTROLS = {"11004", "21005"}

    def key_problems(self, tag, entries, texts=None):
        lines = [(number, string_id, key) for number, (string_id, key) in enumerate(entries, 1)]
        return gen.access_key_problems(tag, lines, self.CONTROLS, texts or self.TEXTS)

    def test_good_keys_pass(self):
        self.assertEqual(self.key_problems("de", [("11004", "H"), ("21005", "b")]), [])
        self.assertEqual(self.key_problems("ja", [("11004", "A"), ("21005", "K")],
                                           {"11004": "追加", "21005": "確認"}), [])

    def test_broken_keys_are_reported(self):
        broken = [
            ("de", [("11004", "H")]),                             # 21005 has none
            ("de", [("11004", "H"), ("21005", "b"), ("21001", "E")]),  # labels no control
            ("de", [("11004", "H"), ("21005", "b"), ("11004", "z")]),  # given twice
            ("de", [("11004", "H"), ("21005", "x")]),             # not in the text
            ("de", [("11004", "h"), ("21005", "b")]),             # case matters: "h" is not there
            ("de", [("11004", "H"), ("21005", ",")]),             # not a letter
            ("de", [("11004", "Hi"), ("21005", "b")]),            # two characters
            ("de", [("11004", None), ("21005", "b")]),            # no key at all
            ("de", [("11004", "H"), ("21005", "b"), ("99999", "x")]),  # no such id
            ("ja", [("11004", "a"), ("21005", "K")]),             # small letter
            ("ja", [("11004", "追"), ("21005", "K")]),            # not a Latin letter
        ]
        for tag, entries in broken:
            texts = {"11004": "追加", "21005": "確認"} if tag == "ja" else None
            self.assertNotEqual(self.key_problems(tag, entries, texts), [], entries)

    def test_a_key_is_marked_where_it_begins_a_word(self):
        self.assertEqual(gen.key_offset("Nachfragen, bevor neue", "b"), 12)
        self.assertEqual(gen.key_offset("Allow sites", "l"), 1)       # begins no word
        self.assertEqual(gen.key_offset("Ich gehe heim", "h"), 9)     # not the "h" inside "Ich"
        self.assertEqual(gen.key_offset("Ich", "x"), -1)
        # The generated offsets count bytes of UTF-8.
        self.assertEqual(gen.access_key_field("de", "Über Ärger", "Ä"), "{6, 0}")
        self.assertEqual(gen.access_key_field("ja", "追加", "A"), "{-1, 'A'}")

    def test_the_files_are_read_line_by_line(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "de.keys")
            with open(path, "w", encoding="utf-8") as f:
                f.write("# comment\n\n11004 H\n21005 b c\n")
            self.assertEqual(gen.read_access_keys(path),
                             [(3, "11004", "H"), (4, "21005", None)])


class LanguageListTest(unittest.TestCase):
    def read(self, text):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "languages.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            return gen.read_languages(path)

    def test_the_list_gives_the_table_order_and_the_choice_tables(self):
        languages = self.read("# TAG WEB LOCALE CHOSEN\n\n"
                              "en en en_US.UTF-8 en\n"
                              "pt_BR br pt_BR.UTF-8 pt\n"
                              "  zh_TW tw zh_TW.UTF-8 zh_HK zh_TW\n")
        self.assertEqual([(l.tag, l.suffix) for l in languages],
                         [("en", "en"), ("pt_BR", "br"), ("zh_TW", "tw")])
        self.assertEqual(gen.language_choice_source(languages), [
            "const LanguageChoice NCPStringsLocaleNames[] = {",
            '    {"zh_HK", 2},  // zh_TW', '    {"zh_TW", 2},  // zh_TW',
            "    {nullptr, 0},", "};", "",
            "const LanguageChoice NCPStringsLanguageCodes[] = {",
            '    {"en", 0},  // en', '    {"pt", 1},  // pt_BR',
            "    {nullptr, 0},", "};", ""])

    def test_broken_lists_are_refused(self):
        broken = [
            "",                                                   # no language
            "de de de_DE.UTF-8 de\nen en en_US.UTF-8 en\n",      # English not first
            "en en en_US.UTF-8\n",                                # nothing chooses it
            "en en en_US.UTF-8 en\nde de de_DE.UTF-8 de\nde de de_AT.UTF-8 at\n",
            "en en en_US.UTF-8 en\nde de de_DE.UTF-8 en\n",      # one code, two languages
            "en en en_US.UTF-8 en\nde-AT at de_AT.UTF-8 at\n",   # not a tag
            "en en en_US.UTF-8 en\nde de de_DE.UTF-8 de_DE.UTF-8\n",  # a codeset
        ]
        for text in broken:
            with self.assertRaises(gen.LanguageListError, msg=text):
                self.read(text)


if __name__ == "__main__":
    unittest.main()
