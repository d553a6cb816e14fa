#!/usr/bin/env python3
# Writes annee.csv beside it: one pupil's school year (36 weeks of school, the
# holidays left out; old-form dates) and a second pupil's single session (dates
# in the new form, the offset in its own column), for the report's chart tests.
# Seeded: the same file every time.
import datetime, math, random
random.seed(36)
cols = "date;seance;eleve;classe_max;activite;essai;disposition;mots;rang;reponse;juste;temps_liste_s;temps_trouve_s;niveau_avant;niveau_apres;decalage_utc".split(";")
out = ["\ufeff" + ";".join(cols)]
def sec(x): return ("%.2f" % x).replace(".", ",")
def row(when, new_form, session, pupil, act, trial, layout, words, slot, answer, right, listS, found, before, after):
    offset = "+01:00" if when.month in (11, 12, 1, 2, 3) or (when.month == 10 and when.day > 25) else "+02:00"
    if new_form:
        date, dec = when.strftime("%Y-%m-%d %H:%M:%S"), offset
    else:
        date, dec = when.strftime("%Y-%m-%dT%H:%M:%S") + offset, ""
    out.append(";".join([date, session, pupil, "CE2", act, trial, layout, words, slot, answer, right, listS, found, before, after, dec]))
layouts = ["colonne", "diagonale vers la droite", "diagonale vers la gauche", "escalier"]
def session_rows(pupil, start, level, previous, sets, new_form, ability):
    session = start.strftime("%Y%m%d-%H%M%S-") + str(4000 + start.day)
    t = start
    first = level
    for k in range(1, 21):
        t += datetime.timedelta(seconds=random.randint(7, 16))
        p = 1 / (1 + math.exp((level - ability) / 3))
        ok = random.random() < p
        slot = random.randint(1, 40)
        after = level + (1 if ok else -1)
        listS = 50 * 0.9 ** level
        row(t, new_form, session, pupil, "evaluation", str(k), "deux colonnes", "40", str(slot),
            str(slot if ok else (slot % 40) + 1), "oui" if ok else "non", sec(listS), sec(listS * random.uniform(0.2, 0.9)), str(level), str(after))
        level = after
    t += datetime.timedelta(seconds=1)
    row(t, new_form, session, pupil, "bilan", "", "", "", "", "", "", "", "", str(previous), str(level))
    t += datetime.timedelta(seconds=20)
    for s in range(sets):
        for k in range(1, 11):
            t += datetime.timedelta(seconds=random.randint(6, 12))
            ok = random.random() < 0.8
            slot = random.randint(1, 20)
            listS = 33 * 0.9 ** level
            row(t, new_form, session, pupil, "entrainement", str(k), random.choice(layouts), "20", str(slot),
                str(slot if ok else (slot % 20) + 1), "oui" if ok else "non", sec(listS),
                sec(listS * random.uniform(0.2, 0.9)) if ok or random.random() < 0.5 else "", str(level), str(level))
        t += datetime.timedelta(seconds=15)
    return level, first
holidays = [(datetime.date(2026, 10, 17), datetime.date(2026, 11, 2)), (datetime.date(2026, 12, 19), datetime.date(2027, 1, 4)),
            (datetime.date(2027, 2, 13), datetime.date(2027, 3, 1)), (datetime.date(2027, 4, 10), datetime.date(2027, 4, 26))]
monday = datetime.date(2026, 9, 7)
weeks = 0
level, previous = 15, 0
while weeks < 36:
    if not any(a <= monday < b for a, b in holidays):
        ability = 18 + 42 * weeks / 36
        for day, sets in ((0, 3), (3, 2)):
            d = monday + datetime.timedelta(days=day)
            new_level, _ = session_rows("CLARA", datetime.datetime(d.year, d.month, d.day, 9, 10, 0), level, previous, sets, False, ability)
            previous = new_level
            level = new_level
        weeks += 1
    monday += datetime.timedelta(days=7)
# A pupil seen once: an evaluation and two training sets, dates in the new form.
session_rows("NINA", datetime.datetime(2027, 6, 14, 14, 5, 0), 15, 0, 2, True, 22)
import os
open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "annee.csv"), "w", encoding="utf-8", newline="").write("\r\n".join(out) + "\r\n")
print(len(out) - 1, "rows")
