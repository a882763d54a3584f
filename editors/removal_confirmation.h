// The question asked before several sites are removed at once: the
// removal takes each site's settings and all the data it stores, and says
// how much that is. One site goes without a question: its removal can be
// undone from the bar it shows.
#ifndef ZINTAR_EDITORS_REMOVAL_CONFIRMATION_H_
#define ZINTAR_EDITORS_REMOVAL_CONFIRMATION_H_

#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/context.h"

// At most this many sites are named in the question.
constexpr size_t kNamedSitesAtMost = 3;

// Which of the question's texts fits `count`, two or more, in language
// `language` (the string table's index): the texts are one per plural
// form, in the order of the language's rule.
int32_t site_removal_question_id(int32_t language, unsigned long count);

// The question for `count` sites in the panel's language, with the number
// put in, its digits grouped as the language groups them, and the `bytes`
// of data they store (none: not said).
std::string site_removal_question(_GnomeVZCapplet* context, unsigned long count,
                                  uint64_t bytes = 0);

// True when the removal of the sites `names` (as stored) may go ahead: at
// once for one site or none, else only after the user's OK in a modal
// question over `parent`, which takes Enter and the first keys on Cancel.
bool confirm_site_removal(_GnomeVZCapplet* context, GtkWidget* parent,
                          const std::vector<std::string>& names);

#endif  // ZINTAR_EDITORS_REMOVAL_CONFIRMATION_H_
