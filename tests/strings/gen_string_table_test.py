#!/usr/bin/python3
"""The text rules of gen_string_table.py: broken texts are reported, good
ones pass. Usage: gen_string_table_test.py PATH/TO/gen_string_table.py"""

import importlib.util
import sys
import unittest

generator_source = importlib.util.spec_from_file_location("gen_string_table", sys.argv.pop(1))
gen = importlib.util.module_from_spec(generator_source)
generator_source.loader.exec_module(gen)

JOINED_EN = ("Blocking may disable functionality on some web sites.This will also "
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
            (21101, JOINED_EN.replace("sites.This", "sites. This"), "en", "en", ""),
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


if __name__ == "__main__":
    unittest.main()
