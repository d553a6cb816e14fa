// Rows as a class writes them, made up deterministically: a device's day of
// pupils (an evaluation of 20 trials and its end, then one or two training
// sets of 10), and a school year of such days. Shared by the notebook's
// tests and benchmarks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "notebook/row.hpp"
#include "notebook/session_id.hpp"

namespace orbeline::notebook::testing {

class ClassRows {
public:
    explicit ClassRows(std::uint64_t seed) : state_(seed * 2654435761u + 1) {}

    // One device's day: `pupils` pupils one after another from 08:45.
    std::vector<Row> day(int year, int month, int dayOfMonth, int pupils) {
        std::vector<Row> rows;
        int second = 8 * 3600 + 45 * 60;
        static const char* const kNames[] = {"LEA",  "TOM",  "ZOE",  "NOAH",  "INES", "LOUIS",
                                             "JADE", "ADAM", "EMMA", "SACHA", "LINA", "HUGO"};
        for (int p = 0; p < pupils; ++p) {
            std::tm start{};
            start.tm_year = year - 1900;
            start.tm_mon = month - 1;
            start.tm_mday = dayOfMonth;
            start.tm_hour = second / 3600;
            start.tm_min = second / 60 % 60;
            start.tm_sec = second % 60;
            const std::string session = sessionId(start, next());
            const std::string pupil = kNames[(p + next() % 2 * 6) % 12];
            int level = 8 + static_cast<int>(next() % 20);
            for (int t = 1; t <= 20; ++t) {
                second += 8 + static_cast<int>(next() % 15);
                const bool right = next() % 4 != 0;
                Row row = trial(year, month, dayOfMonth, second, session, pupil, "evaluation", t,
                                "deux colonnes", right, level);
                level += right ? 1 : -1;
                rows.push_back(row);
            }
            second += 3;
            Row end =
                trial(year, month, dayOfMonth, second, session, pupil, "bilan", 0, "", true, level);
            for (Column c :
                 {kTrial, kLayout, kWords, kSlot, kAnswer, kRight, kListSeconds, kFoundSeconds})
                end[c].clear();
            end[kLevelBefore] = std::to_string(level - 6);
            rows.push_back(end);
            const int sets = 1 + static_cast<int>(next() % 2);
            static const char* const kLayouts[] = {"colonne", "diagonale vers la droite",
                                                   "escalier"};
            for (int s = 0; s < sets; ++s) {
                const char* layout = kLayouts[next() % 3];
                for (int t = 1; t <= 10; ++t) {
                    second += 6 + static_cast<int>(next() % 10);
                    const bool right = next() % 5 != 0;
                    rows.push_back(trial(year, month, dayOfMonth, second, session, pupil,
                                         "entrainement", t, layout, right, level));
                    level += right ? 1 : -1;
                }
            }
            second += 60;
        }
        return rows;
    }

    // A device's school year: `days` school days from 1 September, four a week.
    std::vector<Row> year(int days, int pupilsADay) {
        std::vector<Row> rows;
        int month = 9, dayOfMonth = 1, done = 0, weekday = 1;  // 2026-09-01 is a Tuesday
        static const int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        while (done < days) {
            if (weekday >= 0 && weekday <= 4 && weekday != 2) {
                const std::vector<Row> d =
                    day(month >= 9 ? 2026 : 2027, month, dayOfMonth, pupilsADay);
                rows.insert(rows.end(), d.begin(), d.end());
                ++done;
            }
            weekday = (weekday + 1) % 7;
            if (++dayOfMonth > kDaysIn[month - 1]) dayOfMonth = 1, month = month % 12 + 1;
        }
        return rows;
    }

private:
    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }

    Row trial(int year, int month, int dayOfMonth, int second, const std::string& session,
              const std::string& pupil, const char* activity, int t, const char* layout, bool right,
              int level) {
        char date[64];
        std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d+%s", year, month,
                      dayOfMonth, second / 3600, second / 60 % 60, second % 60,
                      month >= 4 && month <= 10 ? "02:00" : "01:00");
        Row row;
        row[kDate] = date;
        row[kSession] = session;
        row[kPupil] = pupil;
        row[kClassMax] = "CE1";
        row[kActivity] = activity;
        row[kTrial] = std::to_string(t);
        row[kLayout] = layout;
        row[kWords] = "40";
        const int slot = 1 + static_cast<int>(next() % 40);
        row[kSlot] = std::to_string(slot);
        row[kAnswer] = std::to_string(right ? slot : 1 + static_cast<int>(next() % 40));
        row[kRight] = right ? "oui" : "non";
        const int list = 400 + static_cast<int>(next() % 1800),
                  found = static_cast<int>(next() % 900);
        row[kListSeconds] = std::to_string(list / 100) + "," + std::to_string(list % 100 / 10) +
                            std::to_string(list % 10);
        row[kFoundSeconds] = std::to_string(found / 100) + "," + std::to_string(found % 100 / 10) +
                             std::to_string(found % 10);
        row[kLevelBefore] = std::to_string(level);
        row[kLevelAfter] = std::to_string(level + (right ? 1 : -1));
        return row;
    }

    std::uint64_t state_;
};

}  // namespace orbeline::notebook::testing
