/*
 * Checks the CSV, GPX and coordinate code of poi_list against literal expectations. Each test
 * builds an input text, runs ParseCsv, ParseGpx, ParseDegrees, CsvPoiStream or a writer, and
 * compares the outcome. Most tests are tables of cases looped over, with every failure tagged with
 * its input text. The stream test parses each text whole with ParseCsv and then again in chunks of
 * every size, expecting the same POIs and errors. The writer test parses back what WriteCsv and
 * WriteGpx produce.
 */
#include "poi_list.h"

#include <gtest/gtest.h>

namespace tarsel_tool {
namespace {

// Joins every POI as [name|comment] so a whole list compares as one string: POIs "A" with comment
// "x" and "B" with none give "[A|x][B|]".
std::string Names(const std::vector<ListedPoi>& pois) {
  std::string out;
  for (const ListedPoi& p : pois) out += "[" + p.name + "|" + p.comment + "]";
  return out;
}

// One text holds a byte-order mark, CR LF endings, an empty line, a quoted field with a comma,
// doubled quotes and a line break, padded fields, an eighth column and a last row without a line
// end; the empty line yields no POI, so four remain.
TEST(PoiListCsv, ReadsRowsWithQuotingHeadersAndExtraColumns) {
  const std::string text =
      "\xEF\xBB\xBFname,latitude,longitude,comment,street,city,date\r\n"
      "Plain,48.85,2.35\r\n"
      "\r\n"
      "\"Comma, quote \"\"q\"\" and\nbreak\",-12.5,+130\r\n"
      "  Spaced  , 1e1 ,-0.5,a comment,street,city,2024,ignored\n"
      "Last,0,0";
  std::vector<ListedPoi> pois;
  std::string error;
  ASSERT_TRUE(ParseCsv(text, &pois, &error)) << error;
  ASSERT_EQ(pois.size(), 4u);
  // The spaces around "  Spaced  " stay in the name, while " 1e1 " still reads as 10 degrees, so
  // padding is dropped only where a number is read.
  EXPECT_EQ(Names(pois), "[Plain|][Comma, quote \"q\" and\nbreak|][  Spaced  |a comment][Last|]");
  // -12.5 degrees is -125000000 units and "+130" is 1300000000: a leading plus sign is accepted.
  EXPECT_EQ(pois[1].latitude, -125000000);
  EXPECT_EQ(pois[1].longitude, 1300000000);
  EXPECT_EQ(pois[2].latitude, 100000000);
  EXPECT_EQ(pois[2].date, "2024");
}

// A header names the columns in any order and case; without one, or with one
// that names none, they come in the writer's order.
TEST(PoiListCsv, AHeaderNamesTheColumnsInAnyOrderAndCase) {
  // "title,y,x,notes" names no known column, so its columns are read in writer order; a row
  // without a header keeps seven fields and drops the eighth; error cases expect the message after
  // "error: ".
  const struct {
    const char* text;
    const char* expected;  // name|latitude|longitude|comment|street|city|date
  } cases[] = {
      {"name,latitude,longitude,comment,street,city,date\nN,1.5,2.5,c,s,t,d\n",
       "N|15000000|25000000|c|s|t|d"},
      {"DATE,City,Lng,street,Lat,Desc,NAME\nd,t,2.5,s,1.5,c,N\n", "N|15000000|25000000|c|s|t|d"},
      {" lon , lat ,name, extra\n2.5,1.5,N,x\n", "N|15000000|25000000||||"},
      {"title,y,x,notes\nN,1.5,2.5,c\n", "N|15000000|25000000|c|||"},
      {"N,1.5,2.5,c,s,t,d,more\n", "N|15000000|25000000|c|s|t|d"},
      {"latitude,longitude,name\n1.5,2.5\n", "error: line 2: expected name, latitude, longitude"},
      {"name,lat,latitude\nN,1,2\n", "error: line 1: two columns are named latitude (or alike)"},
      {"name,lat,comment\nN,1,2\n",
       "error: line 1: the header names no lon, lng or longitude column"},
  };
  for (const auto& c : cases) {
    std::vector<ListedPoi> pois;
    std::string error, got;
    // A successful parse that gives other than one POI leaves got empty, so that case fails the
    // comparison.
    if (!ParseCsv(c.text, &pois, &error)) {
      got = "error: " + error;
    } else if (pois.size() == 1) {
      const ListedPoi& p = pois[0];
      got = p.name + "|" + std::to_string(p.latitude) + "|" + std::to_string(p.longitude) + "|" +
            p.comment + "|" + p.street + "|" + p.city + "|" + p.date;
    }
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

// Decimals, with or without an exponent, convert to units of 1e-7 degree
// exactly (a double would make 48.8566 one unit less), truncated toward
// zero past seven decimals.
TEST(PoiListCoordinates, DecimalsConvertExactly) {
  // "-0.00000015" is -1.5 units, truncated toward zero to -1; "+180" equals the limit and passes
  // while "180.0000001" exceeds it by one unit; "1e3" is 1000 degrees, beyond 90; "1e-9999" reads
  // as 0 rather than failing.
  const struct {
    const char* text;
    int32_t limit;
    bool ok;
    int32_t units;
  } cases[] = {
      {"48.8566", 90, true, 488566000},
      {"2.3522", 180, true, 23522000},
      {"-0.00000015", 90, true, -1},
      {"-12.34567891", 90, true, -123456789},
      {"+180", 180, true, 1800000000},
      {"180.0000001", 180, false, 0},
      {" 90.", 90, true, 900000000},
      {".5", 90, true, 5000000},
      {"0090.00", 90, true, 900000000},
      {"1e1", 90, true, 100000000},
      {"-", 90, false, 0},
      {"1.2.3", 90, false, 0},
      {"nan", 90, false, 0},
      {"", 90, false, 0},
      // An exponent moves the point in the text, so these are exact too.
      {"4.88809e1", 90, true, 488809000},
      {"0.000488809E+5", 90, true, 488809000},
      {"-1.5e-7", 90, true, -1},
      {"12e-1", 90, true, 12000000},
      {"1e3", 90, false, 0},
      {"1e-9999", 90, true, 0},
      {"1.e", 90, false, 0},
  };
  for (const auto& c : cases) {
    int32_t units = 0;
    EXPECT_EQ(ParseDegrees(c.text, c.limit, &units), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(units, c.units) << c.text;
    }
  }
  // Seven decimals always, and a value under one degree keeps its sign: -1 unit is "-0.0000001".
  EXPECT_EQ(FormatDegrees(488566000), "48.8566000");
  EXPECT_EQ(FormatDegrees(-1), "-0.0000001");
  EXPECT_EQ(FormatDegrees(-1800000000), "-180.0000000");
}

TEST(PoiListCsv, ErrorsNameTheLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"a,1,2\nb,x,2\n", "line 2: latitude and longitude must be numbers"},
      {"a,1,2\n\nb,1\n", "line 3: expected name, latitude, longitude"},
      {"a,1,2\n\"b,1,2\nc,1,2\n", "line 2: a quoted field does not end"},
      {"a,91,2\n", "line 1: coordinates out of range (latitude -90..90, longitude -180..180)"},
      {"a,1,nan\n", "line 1: latitude and longitude must be numbers"},
      {"h,la,lo\nb,1,2,\nc,1,inf\n", "line 3: latitude and longitude must be numbers"},
  };
  for (const auto& c : cases) {
    std::vector<ListedPoi> pois;
    std::string error;
    EXPECT_FALSE(ParseCsv(c.text, &pois, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// A list read as it arrives, cut anywhere (inside a byte-order mark, a
// quoted line break, a doubled quote, a CR LF), gives what the whole text
// gives, errors included.
TEST(PoiListCsv, ChunksOfAnySizeReadAsTheWholeText) {
  // The second text has a quoted field followed by more text and a lone CR between rows; whatever
  // ParseCsv makes of it, the stream must make the same; the last two texts end in errors.
  const char* texts[] = {
      "\xEF\xBB\xBFname,lat,lon,comment\r\nPlain,48.85,2.35,c\r\n\r\n\"Comma, "
      "\"\"q\"\"\nbreak\",-12.5,+130\r\nLast,0,0",
      "\"a\"x,1,2\rb,3,4\n",
      "a,1,2\nb,x,2\n",
      "a,1,2\n\"b,1,2\nc,1,2\n",
  };
  for (const char* text : texts) {
    std::vector<ListedPoi> whole;
    std::string whole_error;
    const bool whole_ok = ParseCsv(text, &whole, &whole_error);
    const std::string_view view(text);
    // Chunks of one byte cut at every position, including inside the byte-order mark, a CR LF and
    // a doubled quote; larger sizes change which pieces arrive together.
    for (size_t chunk = 1; chunk <= view.size(); ++chunk) {
      std::vector<ListedPoi> pois;
      std::string error;
      CsvPoiStream stream([&](ListedPoi& p) {
        pois.push_back(p);
        return true;
      });
      bool ok = true;
      // Adding stops at the first false, and Finish runs only when nothing failed, as a caller
      // would do.
      for (size_t at = 0; ok && at < view.size(); at += chunk)
        ok = stream.Add(view.substr(at, chunk), &error);
      ok = ok && stream.Finish(&error);
      EXPECT_EQ(ok, whole_ok) << text << " in chunks of " << chunk;
      EXPECT_EQ(error, whole_error) << text << " in chunks of " << chunk;
      EXPECT_EQ(Names(pois), Names(whole)) << text << " in chunks of " << chunk;
    }
  }
  // The receiver can stop the reading.
  int taken = 0;
  // The receiver returns true for the first POI and false for the second, so the third row is
  // never handed over and Add returns false with no error.
  CsvPoiStream stream([&](ListedPoi&) { return ++taken < 2; });
  std::string error;
  EXPECT_FALSE(stream.Add("a,1,2\nb,1,2\nc,1,2\n", &error));
  EXPECT_TRUE(stream.stopped());
  EXPECT_EQ(taken, 2);
  EXPECT_EQ(error, "");
}

TEST(PoiListGpx, ReadsWaypointsAndRefusesWhatIsNotGpx) {
  const std::string gpx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\">\n"
      "<wpt lat=\"45.5\" lon=\"-73.6\"><name>Montr\xC3\xA9"
      "al</name><desc>a &amp; b</desc></wpt>\n"
      "<trk><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg></trk>\n"
      "<wpt lat=\"0\" lon=\"0\"/>\n</gpx>\n";
  std::vector<ListedPoi> pois;
  std::string error;
  ASSERT_TRUE(ParseGpx(gpx, &pois, &error)) << error;
  // A trkpt inside a track is not listed; the bare second waypoint gives an empty name and
  // comment; the UTF-8 name and the &amp; entity come back decoded.
  EXPECT_EQ(Names(pois), "[Montréal|a & b][|]");
  EXPECT_EQ(pois[0].longitude, -736000000);
  std::string deep = "<gpx>\n";  // deep enough to overflow the stack of a recursive parser
  for (int i = 0; i < 200000; ++i) deep += "<wpt>";
  EXPECT_FALSE(ParseGpx(deep, &pois, &error));
  EXPECT_EQ(error, "elements nest more than 256 levels deep (line 2)");
  // A waypoint without lon, a longitude of 200, a root that is not gpx, a text that ends inside a
  // tag, and an empty text: each must fail with a message.
  for (const char* bad : {"<gpx><wpt lat=\"1\"/></gpx>", "<gpx><wpt lat=\"1\" lon=\"200\"/></gpx>",
                          "<kml/>", "<gpx><wpt", ""}) {
    std::vector<ListedPoi> none;
    EXPECT_FALSE(ParseGpx(bad, &none, &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

// A waypoint's comment comes from desc, else cmt, both when they differ; its
// date from the extensions, else time.
TEST(PoiListGpx, KeepsEveryFieldAWaypointHolds) {
  // The first waypoint has only cmt and time, the second a desc and a different cmt plus street,
  // city and date in t-prefixed extensions, and the third an equal desc and cmt, which give one
  // copy.
  const std::string gpx =
      "<gpx xmlns:t=\"urn:x-tarsel:poi:1\">"
      "<wpt lat=\"1\" lon=\"2\"><name>a</name><cmt>only "
      "cmt</cmt><time>2024-05-01T10:00:00Z</time></wpt>"
      "<wpt lat=\"1\" lon=\"2\"><name>b</name><desc>d</desc><cmt>c</cmt>"
      "<extensions><t:street>Rue "
      "1</t:street><t:city>Lyon</t:city><t:date>20240501</t:date></extensions></wpt>"
      "<wpt lat=\"1\" lon=\"2\"><name>c</name><desc>same</desc><cmt>same</cmt></wpt></gpx>";
  std::vector<ListedPoi> pois;
  std::string error;
  ASSERT_TRUE(ParseGpx(gpx, &pois, &error)) << error;
  ASSERT_EQ(pois.size(), 3u);
  EXPECT_EQ(pois[0].comment, "only cmt");
  EXPECT_EQ(pois[0].date, "2024-05-01T10:00:00Z");
  EXPECT_EQ(pois[1].comment, "d\nc");
  EXPECT_EQ(pois[1].street + "|" + pois[1].city + "|" + pois[1].date, "Rue 1|Lyon|20240501");
  EXPECT_EQ(pois[2].comment, "same");
}

TEST(PoiListWriters, CsvAndGpxReadBackWhatTheyWrite) {
  // Values sit at the edges: -1 unit, -179.9999999, exactly 90 and 180 degrees, a name with
  // quotes, a comma and a line break, text that looks like markup, a comment with a leading space
  // and one with the control byte 0x01.
  const std::vector<ListedPoi> pois = {
      {"Plain", 488566000, 23522000, "", "", "", ""},
      {"A \"quoted\", odd\nname", -1, -1799999999, " lead", "Rue, 1", "Paris", "20240501"},
      {"<b>&amp;</b>", 900000000, 1800000000, "x\x01y", "", "", ""},
  };
  std::vector<ListedPoi> csv, gpx;
  std::string error;
  ASSERT_TRUE(ParseCsv(WriteCsv(pois), &csv, &error)) << error;
  ASSERT_TRUE(ParseGpx(WriteGpx(pois), &gpx, &error)) << error;
  ASSERT_EQ(csv.size(), 3u);
  ASSERT_EQ(gpx.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(csv[i].name, pois[i].name);
    for (const auto* list : {&csv, &gpx}) {
      const ListedPoi& back = (*list)[i];
      EXPECT_EQ(back.latitude, pois[i].latitude);
      EXPECT_EQ(back.longitude, pois[i].longitude);
      EXPECT_EQ(back.street + "|" + back.city + "|" + back.date,
                pois[i].street + "|" + pois[i].city + "|" + pois[i].date);
    }
    // CSV gives the comment back whole, with its leading space and control byte.
    EXPECT_EQ(csv[i].comment, pois[i].comment);
    // XML readers fold the line break of a name into a space.
    EXPECT_EQ(gpx[i].name, i == 1 ? "A \"quoted\", odd name" : pois[i].name);
  }
  EXPECT_EQ(gpx[2].comment, "xy");  // XML cannot hold the control character
  EXPECT_NE(WriteGeoJson(pois).find("\"name\": \"A \\\"quoted\\\", odd\\u000aname\""),
            std::string::npos);
  EXPECT_NE(WriteGeoJson(pois).find("[-179.9999999, -0.0000001]"), std::string::npos);
}

}  // namespace
}  // namespace tarsel_tool
