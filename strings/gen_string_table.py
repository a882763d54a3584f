#!/usr/bin/python3
"""Turns the translation catalogs into the C++ string table.

Usage: gen_string_table.py LANGUAGES SOURCE_DIR CATALOG_DIR OUTPUT.cc

LANGUAGES is the list of languages (strings/languages.txt), in table order.
For each language TAG, SOURCE_DIR holds its translation source TAG.po and
its access keys TAG.keys, and CATALOG_DIR the catalog TAG.mo that msgfmt
compiled from the source (msgfmt has already checked it, c-format
conversions included). Each message has the string id as its context and
the English text as its id. The English source "en" defines the ids; every
other language must translate exactly those ids, from the same English
texts. The English access keys define which texts label a control; every
language gives a key for exactly those texts.

Before writing anything the script checks every text against the rules the
panel relies on (conversions, markup characters, web addresses, ...) and
exits with status 1, listing every problem, when one fails. The table also
holds the locale names and language codes that select each language.
"""

import collections
import os
import re
import struct
import sys

# One line of the language list: see strings/languages.txt.
Language = collections.namedtuple("Language", "tag suffix locale chosen_by")


class LanguageListError(Exception):
    """The language list is malformed."""


def read_languages(path):
    """The languages of the list at `path`, in table order."""
    languages = []
    seen_tags, seen_choices = set(), set()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            fields = line.split()
            if not fields or fields[0].startswith("#"):
                continue
            where = "%s:%d" % (path, number)
            if len(fields) < 4:
                raise LanguageListError("%s: must be TAG WEB LOCALE and what chooses it" % where)
            tag, suffix, locale, chosen_by = fields[0], fields[1], fields[2], fields[3:]
            if not re.fullmatch(r"[a-z]{2}(_[A-Z]{2})?", tag):
                raise LanguageListError("%s: %r is not a language tag" % (where, tag))
            if tag in seen_tags:
                raise LanguageListError("%s: %s listed twice" % (where, tag))
            for word in chosen_by:
                if not re.fullmatch(r"[a-z]{2,3}(_[A-Z]{2})?", word):
                    raise LanguageListError("%s: %r is not a language code or locale name"
                                            % (where, word))
                if word in seen_choices:
                    raise LanguageListError("%s: %s chooses two languages" % (where, word))
                seen_choices.add(word)
            seen_tags.add(tag)
            languages.append(Language(tag, suffix, locale, chosen_by))
    if not languages or languages[0].tag != "en":
        raise LanguageListError("%s: English (en) must be the first language" % path)
    return languages


HOST = "www.velmora.com"

# The web addresses, filled with the language's suffix.
LEARN_MORE_PATHS = {
    13000: "/go/learn_zp_settings_privacy_controls",
    13001: "/go/learn_zp_settings_trusted_locations",
    13002: "/go/learn_zp_settings_peer_assisted_networking",
    13004: "/go/learn_zp_settings_private_browsing",
}
UPDATES_ID = 13009
UPDATES_PATH = "/go/zintar-player-updates"

# The printf conversion each format text holds exactly once; no other text
# holds a "%".
FORMATS = {11401: "%s", 21201: "%d", 21202: "%d", 21203: "%.2f", 21204: "%.2f"}

# Two sentences shown as one text: the second follows the first after one
# space, or right after a full-width stop, which takes none.
JOINED_SENTENCES_ID = 21101
SENTENCE_ENDS = ".。!?！？"
FULL_WIDTH_ENDS = "。！？"

EXAMPLE_ID = 91001
EXAMPLE_SITES = HOST + ", velmora.com"

# Labels are set as markup in places, so no text may hold these.
MARKUP_CHARACTERS = "<>&"

# Languages written without Latin letters show a control's access key as a
# Latin letter in "(_X)" after the text, as the toolkit's own buttons do in
# them; the others mark one character of the text itself.
SUFFIX_KEY_LANGUAGES = {"ja", "ko", "zh_CN", "zh_TW"}

# French puts a no-break space (or narrow no-break space) before these.
FRENCH_SPACED_PUNCTUATION = ":;!?"
NO_BREAK_SPACES = "\u00a0\u202f"


def web_address(string_id, suffix):
    if string_id in LEARN_MORE_PATHS:
        return "http://%s%s_%s" % (HOST, LEARN_MORE_PATHS[string_id], suffix)
    tail = "" if suffix == "en" else "-" + suffix
    return "https://%s%s%s" % (HOST, UPDATES_PATH, tail)


def read_catalog(path):
    """{context: (msgid, msgstr)} of a compiled catalog, header left out."""
    with open(path, "rb") as f:
        data = f.read()
    magic = struct.unpack_from("<I", data)[0]
    order = "<" if magic == 0x950412DE else ">"
    _, count, originals, translations = struct.unpack_from(order + "4I", data, 4)

    def text(table, index):
        length, offset = struct.unpack_from(order + "2I", data, table + 8 * index)
        return data[offset:offset + length].decode("utf-8")

    messages = {}
    for index in range(count):
        key = text(originals, index)
        if key == "":
            continue
        context, sep, msgid = key.partition("\x04")
        if not sep:
            context, msgid = "", key
        messages[context] = (msgid, text(translations, index))
    return messages


def format_flagged_contexts(po_path):
    """Contexts of the source's entries that carry the c-format flag."""
    flagged = set()
    with open(po_path, encoding="utf-8") as f:
        for entry in f.read().split("\n\n"):
            flags = " ".join(line[2:] for line in entry.splitlines() if line.startswith("#,"))
            context = re.search(r'^msgctxt "(.*)"', entry, re.M)
            if context and re.search(r"\bc-format\b", flags):
                flagged.add(context.group(1))
    return flagged


def read_access_keys(path):
    """[(line number, string id, key)] of an access key file; a line holds an id
    and one character, "#" starts a comment line."""
    entries = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.strip() == "" or line.startswith("#"):
                continue
            fields = line.split(" ")
            entries.append((number, fields[0], fields[1] if len(fields) == 2 else None))
    return entries


def key_offset(text, key):
    """Where `key` is marked in `text`: where it begins a word, else where it
    first occurs; -1 when it does not occur."""
    for match in re.finditer(r"\w+", text):
        if match.group()[0] == key:
            return match.start()
    return text.find(key)


def access_key_problems(tag, entries, english_ids, texts):
    """What is wrong with one language's access keys, as a list of messages."""
    problems = []
    seen = set()
    for number, string_id, key in entries:
        where = "%s.keys:%d" % (tag, number)
        if key is None or len(key) != 1:
            problems.append("%s: must be a string id, a space and one character" % where)
            continue
        if string_id in seen:
            problems.append("%s: %s given twice" % (where, string_id))
        seen.add(string_id)
        if string_id not in texts:
            problems.append("%s: %s is not a string id" % (where, string_id))
            continue
        if string_id not in english_ids:
            problems.append("%s: %s labels no control in English" % (where, string_id))
        if tag in SUFFIX_KEY_LANGUAGES:
            if not ("A" <= key <= "Z"):
                problems.append('%s: %s: the key must be a Latin capital letter' % (where, string_id))
        elif not key.isalnum():
            problems.append('%s: %s: the key "%s" is not a letter or digit' % (where, string_id, key))
        elif key not in texts[string_id]:
            problems.append('%s: %s: "%s" does not occur in the text' % (where, string_id, key))
    for string_id in sorted(english_ids - seen):
        problems.append("%s.keys: %s has no access key" % (tag, string_id))
    return problems


def text_problems(string_id, text, english, tag, suffix):
    """What is wrong with one text, as a list of messages."""
    problems = []
    if text != text.strip():
        problems.append("leading or trailing white space")
    if any(ord(c) < 0x20 or ord(c) == 0x7F for c in text):
        problems.append("control character")
    for c in MARKUP_CHARACTERS:
        if c in text:
            problems.append('markup character "%s"' % c)

    if string_id in FORMATS:
        conversion = FORMATS[string_id]
        if text.count("%") != 1 or conversion not in text:
            problems.append('must hold "%s" once and no other "%%"' % conversion)
    elif "%" in text:
        problems.append('"%" in a text that is not a format')

    if string_id in LEARN_MORE_PATHS or string_id == UPDATES_ID:
        expected = web_address(string_id, suffix)
        if text != expected:
            problems.append("web address must be " + expected)
        return problems

    if string_id == JOINED_SENTENCES_ID:
        ends = [i for i, c in enumerate(text) if c in SENTENCE_ENDS]
        two = len(ends) == 2 and ends[1] == len(text) - 1
        gap = text[ends[0] + 1:ends[0] + 3] if two else ""
        wanted = "" if two and text[ends[0]] in FULL_WIDTH_ENDS else " "
        if not two or gap[:len(wanted)] != wanted or gap[len(wanted)].isspace():
            problems.append("must be two sentences, the second after one space (none after "
                            "a full-width stop)")

    if string_id == EXAMPLE_ID:
        prefix = text[:-len(EXAMPLE_SITES)]
        if (not text.endswith(EXAMPLE_SITES) or not re.search(r"\w", prefix)
                or not prefix.endswith((": ", "："))):
            problems.append('must be "Example: " in the language, then "%s"' % EXAMPLE_SITES)

    if tag != "en":
        if "..." in text:
            problems.append('three dots where the ellipsis "…" belongs')
        if english.endswith("…") != text.endswith("…"):
            problems.append('must end with "…" exactly when the English text does')
        if "'" in text or '"' in text:
            problems.append("typewriter quotation mark or apostrophe")
    if tag == "fr":
        for i, c in enumerate(text):
            if c in FRENCH_SPACED_PUNCTUATION and (i == 0 or text[i - 1] not in NO_BREAK_SPACES):
                problems.append('no no-break space before "%s"' % c)
    return problems


def check_languages(languages, catalogs, sources, keys):
    problems = []
    english = catalogs["en"]
    for context, (msgid, msgstr) in english.items():
        if not re.fullmatch(r"[1-9][0-9]{4}", context):
            problems.append("en: context %r is not a five-digit string id" % context)
        elif msgid != msgstr:
            problems.append("en: %s: the English text must be its own translation" % context)
    if problems:
        return problems
    needs_flag = {c for c, (msgid, _) in english.items() if "%" in msgid}
    english_key_ids = {string_id for _, string_id, _ in keys["en"]} & set(english)

    for language in languages:
        tag, suffix = language.tag, language.suffix
        messages = catalogs[tag]
        for context in sorted(set(english) - set(messages)):
            problems.append("%s: %s missing, fuzzy or untranslated" % (tag, context))
        for context in sorted(set(messages) - set(english)):
            problems.append("%s: %s is not an English string id" % (tag, context))
        for context in sorted(needs_flag - format_flagged_contexts(sources[tag])):
            problems.append("%s: %s must be marked c-format" % (tag, context))
        for context in sorted(set(messages) & set(english)):
            msgid, msgstr = messages[context]
            if msgid != english[context][0]:
                problems.append("%s: %s translates an old English text" % (tag, context))
            for problem in text_problems(int(context), msgstr, english[context][1], tag,
                                         suffix):
                problems.append("%s: %s: %s" % (tag, context, problem))
        texts = {context: msgstr for context, (_, msgstr) in messages.items()}
        problems += access_key_problems(tag, keys[tag], english_key_ids, texts)
    return problems


def c_literal(text):
    out = []
    for c in text:
        if c in '\\"?':  # "?" too, so that no pair of them reads as a trigraph
            out.append("\\" + c)
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            out.append("\\%03o" % ord(c))
        else:
            out.append(c)
    return '"' + "".join(out) + '"'


def access_key_field(tag, text, key):
    """The generated table's entry for one key: the byte offset of the marked
    character, or -1 and the suffix letter."""
    if tag in SUFFIX_KEY_LANGUAGES:
        return "{-1, '%s'}" % key
    return "{%d, 0}" % len(text[:key_offset(text, key)].encode("utf-8"))


def language_choice_source(languages):
    """The tables of what selects each language: whole locale names (an
    underscore in the word) and language codes, each ending with a null
    name."""
    lines = []
    for name, whole_names in [("NCPStringsLocaleNames", True),
                              ("NCPStringsLanguageCodes", False)]:
        lines.append("const LanguageChoice %s[] = {" % name)
        for index, language in enumerate(languages):
            for word in language.chosen_by:
                if ("_" in word) == whole_names:
                    lines.append("    {%s, %d},  // %s" % (c_literal(word), index, language.tag))
        lines += ["    {nullptr, 0},", "};", ""]
    return lines


def table_source(languages, catalogs, keys):
    ids = sorted(int(c) for c in catalogs["en"])
    key_ids = sorted(int(string_id) for _, string_id, _ in keys["en"])
    lines = [
        "// Generated from strings/languages.txt and strings/po/ by strings/gen_string_table.py;",
        "// do not edit.",
        '#include "strings/string_table.h"',
        "",
        "namespace NCPStrings {",
        "",
        "const int32_t kNumberOfStrings = %d;" % len(ids),
        "",
        "const StringIDMapping NCPStringsMappingTable[] = {",
    ]
    lines += ["    {%d, %d}," % (string_id, row) for row, string_id in enumerate(ids)]
    lines += ["};", "", "const char* const NCPStringsConstants[] = {"]
    for index, tag in enumerate(language.tag for language in languages):
        lines.append("    // %d: %s" % (index, tag))
        for string_id in ids:
            lines.append("    /* %d */ %s," % (string_id, c_literal(catalogs[tag][str(string_id)][1])))
    lines += ["};", "", "const int32_t kNumberOfAccessKeys = %d;" % len(key_ids), "",
              "const int32_t NCPStringsAccessKeyIDs[] = {"]
    lines += ["    %d," % string_id for string_id in key_ids]
    lines += ["};", "", "const AccessKey NCPStringsAccessKeys[] = {"]
    for index, tag in enumerate(language.tag for language in languages):
        lines.append("    // %d: %s" % (index, tag))
        language_keys = {int(string_id): key for _, string_id, key in keys[tag]}
        for string_id in key_ids:
            field = access_key_field(tag, catalogs[tag][str(string_id)][1], language_keys[string_id])
            lines.append("    /* %d */ %s," % (string_id, field))
    lines += ["};", ""]
    lines += language_choice_source(languages)
    lines += [
        "static_assert(kNumberOfLanguages == %d," % len(languages),
        '              "kNumberOfLanguages counts the languages of strings/languages.txt");',
        "static_assert(sizeof(NCPStringsMappingTable) / sizeof(NCPStringsMappingTable[0]) ==",
        "                  kNumberOfStrings,",
        '              "one mapping per row");',
        "static_assert(sizeof(NCPStringsConstants) / sizeof(NCPStringsConstants[0]) ==",
        "                  kNumberOfLanguages * kNumberOfStrings,",
        '              "every row in every language");',
        "static_assert(sizeof(NCPStringsAccessKeys) / sizeof(NCPStringsAccessKeys[0]) ==",
        "                  kNumberOfLanguages * kNumberOfAccessKeys,",
        '              "every access key in every language");',
        "",
        "}  // namespace NCPStrings",
        "",
    ]
    return "\n".join(lines)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    list_path, source_dir, catalog_dir, output = argv
    try:
        languages = read_languages(list_path)
    except LanguageListError as error:
        sys.stderr.write("gen_string_table.py: %s\n" % error)
        return 2
    tags = [language.tag for language in languages]
    sources = {tag: os.path.join(source_dir, tag + ".po") for tag in tags}
    catalogs = {tag: read_catalog(os.path.join(catalog_dir, tag + ".mo")) for tag in tags}
    keys = {tag: read_access_keys(os.path.join(source_dir, tag + ".keys")) for tag in tags}
    problems = check_languages(languages, catalogs, sources, keys)
    if problems:
        for problem in problems:
            sys.stderr.write("gen_string_table.py: %s\n" % problem)
        return 1
    with open(output, "w", encoding="utf-8") as f:
        f.write(table_source(languages, catalogs, keys))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
