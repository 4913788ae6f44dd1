#include "poi_list.h"

#include <gtest/gtest.h>

namespace tarsel_tool {
namespace {

std::string Names(const std::vector<ListedPoi>& pois) {
  std::string out;
  for (const ListedPoi& p : pois) out += "[" + p.name + "|" + p.comment + "]";
  return out;
}

TEST(PoiListCsv, ReadsRowsWithQuotingHeadersAndExtraColumns) {
  const std::string text =
      "\xEF\xBB\xBFname,latitude,longitude\r\n"
      "Plain,48.85,2.35\r\n"
      "\r\n"
      "\"Comma, quote \"\"q\"\" and\nbreak\",-12.5,+130\r\n"
      "  Spaced  , 1e1 ,-0.5,a comment,street,city,2024,ignored\n"
      "Last,0,0";
  std::vector<ListedPoi> pois;
  std::string error;
  ASSERT_TRUE(ParseCsv(text, &pois, &error)) << error;
  ASSERT_EQ(pois.size(), 4u);
  EXPECT_EQ(Names(pois), "[Plain|][Comma, quote \"q\" and\nbreak|][  Spaced  |a comment][Last|]");
  EXPECT_EQ(pois[1].latitude, -12.5);
  EXPECT_EQ(pois[1].longitude, 130);
  EXPECT_EQ(pois[2].latitude, 10);
  EXPECT_EQ(pois[2].date, "2024");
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

TEST(PoiListGpx, ReadsWaypointsAndRefusesWhatIsNotGpx) {
  const std::string gpx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\">\n"
      "<wpt lat=\"45.5\" lon=\"-73.6\"><name>Montr\xC3\xA9" "al</name><desc>a &amp; b</desc></wpt>\n"
      "<trk><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg></trk>\n"
      "<wpt lat=\"0\" lon=\"0\"/>\n</gpx>\n";
  std::vector<ListedPoi> pois;
  std::string error;
  ASSERT_TRUE(ParseGpx(gpx, &pois, &error)) << error;
  EXPECT_EQ(Names(pois), "[Montréal|a & b][|]");
  EXPECT_EQ(pois[0].longitude, -73.6);
  for (const char* bad : {"<gpx><wpt lat=\"1\"/></gpx>", "<gpx><wpt lat=\"1\" lon=\"200\"/></gpx>",
                          "<kml/>", "<gpx><wpt", ""}) {
    std::vector<ListedPoi> none;
    EXPECT_FALSE(ParseGpx(bad, &none, &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST(PoiListWriters, CsvAndGpxReadBackWhatTheyWrite) {
  const std::vector<ListedPoi> pois = {
      {"Plain", 48.8566, 2.3522, "", "", "", ""},
      {"A \"quoted\", odd\nname", -0.0000001, -179.9999999, " lead", "Rue, 1", "Paris", "20240501"},
      {"<b>&amp;</b>", 90, 180, "x\x01y", "", "", ""},
  };
  std::vector<ListedPoi> csv, gpx;
  std::string error;
  ASSERT_TRUE(ParseCsv(WriteCsv(pois), &csv, &error)) << error;
  ASSERT_TRUE(ParseGpx(WriteGpx(pois), &gpx, &error)) << error;
  ASSERT_EQ(csv.size(), 3u);
  ASSERT_EQ(gpx.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(csv[i].name, pois[i].name);
    EXPECT_EQ(csv[i].comment, pois[i].comment);
    EXPECT_EQ(csv[i].date, pois[i].date);
    EXPECT_NEAR(csv[i].latitude, pois[i].latitude, 1e-9);
    EXPECT_NEAR(csv[i].longitude, pois[i].longitude, 1e-9);
    // XML readers fold the line break of a name into a space.
    EXPECT_EQ(gpx[i].name, i == 1 ? "A \"quoted\", odd name" : pois[i].name);
    EXPECT_NEAR(gpx[i].latitude, pois[i].latitude, 1e-9);
  }
  EXPECT_EQ(gpx[2].comment, "xy");  // XML cannot hold the control character
  EXPECT_NE(WriteGeoJson(pois).find("\"name\": \"A \\\"quoted\\\", odd\\u000aname\""), std::string::npos);
  EXPECT_NE(WriteGeoJson(pois).find("[-179.9999999, -0.0000001]"), std::string::npos);
}

}  // namespace
}  // namespace tarsel_tool
