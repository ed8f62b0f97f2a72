#pragma once

// Note databases for the Save As, Copy and Print tests, built with the
// project's note-database writer and read back by the reader.

#include <gtest/gtest.h>

#include <memory>

#include "notedb/vobix_database.h"
#include "platform/message_sink.h"
#include "tests/notedb/load_bytes.h"
#include "tools/notedb_writer/notedb_writer.h"

namespace vobix::testing_ui {

// Notes, in order:
//   0: one 160 x 124 picture at depth 8
//   1: only a line and a text
//   2: no elements at all
//   3: two pictures, a 40 x 30 one at depth 1 first, then a 160 x 124 one
//   4: a 160 x 124 picture at depth 1
inline constexpr int kNoteDepth8 = 0;
inline constexpr int kNoteNoBitmap = 1;
inline constexpr int kNoteEmpty = 2;
inline constexpr int kNoteTwoBitmaps = 3;
inline constexpr int kNoteDepth1 = 4;

inline writer::Picture FirstOfTwoPicture() { return writer::TestPicture(40, 30, 1, 7); }
inline writer::Picture Depth1Picture() { return writer::TestPicture(160, 124, 1, 3); }

inline std::unique_ptr<CVobixDatabase> MakeExportDatabase() {
  using namespace vobix::writer;
  NoteDb db;
  db.record(Record(101).body(Body().picture(TestPicture(160, 124, 8, 1))));
  db.record(Record(102).body(Body().line(1, 2, 30, 40).text(5, 5, 50, 12, 0, "hello")));
  db.record(Record(103).body(Body()));
  db.record(Record(104).body(
      Body().picture(FirstOfTwoPicture()).picture(TestPicture(160, 124, 8, 2))));
  PayloadOptions compressed;
  compressed.compressed = true;
  db.record(Record(105).body(Body().picture(Depth1Picture(), compressed)));
  auto database = std::make_unique<CVobixDatabase>();
  const LoadResult loaded = vobix::testing::LoadNoteBytes(*database, db.bytes());
  EXPECT_TRUE(loaded.added);
  EXPECT_TRUE(loaded.streamErrors.empty());
  EXPECT_EQ(database->m_notes.size(), 5u);
  return database;
}

// The note at index, or null past either end of the store: what the
// application object gives the commands as the note on show.
inline CVobixNote* NoteAt(const CVobixDatabase& database, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= database.m_notes.size()) return nullptr;
  return database.m_notes[static_cast<std::size_t>(index)].get();
}

}  // namespace vobix::testing_ui
