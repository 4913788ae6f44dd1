// Artwork parsing and drawing.
//
// Shapes are signed distance functions in design units (negative inside).
// Each pixel is sampled on a grid of points; the share of points inside a
// shape (or within half the stroke width of its edge) is its coverage, and
// the paint, taken at the pixel centre, is blended in by that share. Text is
// FreeType's own anti-aliased rendering, blended the same way.
#include "artwork.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <sstream>

#include "graphics/colour.h"

namespace fw::banks {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint16_t kTransparent = 0x0410;  // (0, 128, 128)

struct Vec {
  double x = 0, y = 0;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Length(Vec a) { return std::sqrt(Dot(a, a)); }

struct Rgb {
  double r = 0, g = 0, b = 0;
};
Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

struct Paint {
  enum Kind { kNone, kSolid, kLinear, kRadial } kind = kNone;
  Rgb from, to;
  Vec p0, p1;    // linear: from p0 to p1; radial: centre p0
  double r = 1;  // radial radius

  Rgb At(Vec p) const {
    switch (kind) {
      case kLinear: {
        const Vec d = p1 - p0;
        const double len2 = std::max(Dot(d, d), 1e-9);
        return Mix(from, to, std::clamp(Dot(p - p0, d) / len2, 0.0, 1.0));
      }
      case kRadial:
        return Mix(from, to, std::clamp(Length(p - p0) / r, 0.0, 1.0));
      default:
        return from;
    }
  }
};

struct Style {
  Paint fill;
  Paint stroke;
  double stroke_width = 0;
  double opacity = 1;
};

enum class ShapeKind { kRect, kCircle, kEllipse, kPolygon, kLine, kArc, kText };

struct Shape {
  ShapeKind kind;
  std::vector<double> v;  // numbers, by kind
  std::vector<Vec> points;
  std::string text;
  bool bold = false;
  int align = 0;  // -1 left, 0 centre, 1 right
  Style style;
  int line = 0;
};

double SegmentDistance(Vec p, Vec a, Vec b) {
  const Vec ab = b - a;
  const double t = std::clamp(Dot(p - a, ab) / std::max(Dot(ab, ab), 1e-12), 0.0, 1.0);
  return Length(p - (a + ab * t));
}

// Signed distance from p to the shape's outline, negative inside.
double Distance(const Shape& s, Vec p) {
  switch (s.kind) {
    case ShapeKind::kRect: {
      const double r = std::min({s.v[4], s.v[2] / 2, s.v[3] / 2});
      const Vec half{s.v[2] / 2, s.v[3] / 2};
      const Vec c{s.v[0] + half.x, s.v[1] + half.y};
      const Vec q{std::abs(p.x - c.x) - half.x + r, std::abs(p.y - c.y) - half.y + r};
      return Length({std::max(q.x, 0.0), std::max(q.y, 0.0)}) + std::min(std::max(q.x, q.y), 0.0) -
             r;
    }
    case ShapeKind::kCircle:
      return Length(p - Vec{s.v[0], s.v[1]}) - s.v[2];
    case ShapeKind::kEllipse: {
      const Vec q{(p.x - s.v[0]) / s.v[2], (p.y - s.v[1]) / s.v[3]};
      return (Length(q) - 1) * std::min(s.v[2], s.v[3]);
    }
    case ShapeKind::kPolygon: {
      bool inside = false;
      double d = 1e18;
      for (size_t i = 0, j = s.points.size() - 1; i < s.points.size(); j = i++) {
        const Vec a = s.points[i], b = s.points[j];
        d = std::min(d, SegmentDistance(p, a, b));
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
          inside = !inside;
      }
      return inside ? -d : d;
    }
    case ShapeKind::kLine: {
      double d = 1e18;
      for (size_t i = 0; i + 1 < s.points.size(); ++i)
        d = std::min(d, SegmentDistance(p, s.points[i], s.points[i + 1]));
      return d - s.v[0] / 2;
    }
    case ShapeKind::kArc: {
      const Vec c{s.v[0], s.v[1]};
      const double r = s.v[2], from = s.v[3], to = s.v[4], half = s.v[5] / 2;
      double angle = std::atan2(p.y - c.y, p.x - c.x) * 180 / kPi;
      while (angle < from) angle += 360;
      if (angle <= to) return std::abs(Length(p - c) - r) - half;
      const Vec e0 = c + Vec{std::cos(from * kPi / 180), std::sin(from * kPi / 180)} * r;
      const Vec e1 = c + Vec{std::cos(to * kPi / 180), std::sin(to * kPi / 180)} * r;
      return std::min(Length(p - e0), Length(p - e1)) - half;
    }
    case ShapeKind::kText:
      break;
  }
  return 1e18;
}

// A conservative box around the shape and its stroke, in design units.
void Bounds(const Shape& s, Vec* lo, Vec* hi) {
  double grow = s.style.stroke_width / 2 + 1;
  switch (s.kind) {
    case ShapeKind::kRect:
      *lo = {s.v[0], s.v[1]};
      *hi = {s.v[0] + s.v[2], s.v[1] + s.v[3]};
      break;
    case ShapeKind::kCircle:
      *lo = {s.v[0] - s.v[2], s.v[1] - s.v[2]};
      *hi = {s.v[0] + s.v[2], s.v[1] + s.v[2]};
      break;
    case ShapeKind::kEllipse:
      *lo = {s.v[0] - s.v[2], s.v[1] - s.v[3]};
      *hi = {s.v[0] + s.v[2], s.v[1] + s.v[3]};
      break;
    case ShapeKind::kArc:
      grow += s.v[5] / 2;
      *lo = {s.v[0] - s.v[2], s.v[1] - s.v[2]};
      *hi = {s.v[0] + s.v[2], s.v[1] + s.v[2]};
      break;
    default:
      if (s.kind == ShapeKind::kLine) grow += s.v[0] / 2;
      *lo = {1e18, 1e18};
      *hi = {-1e18, -1e18};
      for (Vec q : s.points) {
        *lo = {std::min(lo->x, q.x), std::min(lo->y, q.y)};
        *hi = {std::max(hi->x, q.x), std::max(hi->y, q.y)};
      }
  }
  *lo = *lo - Vec{grow, grow};
  *hi = *hi + Vec{grow, grow};
}

// ---- parsing ------------------------------------------------------------

struct Tokens {
  std::vector<std::string> words;
  size_t at = 0;
  bool Done() const { return at >= words.size(); }
  const std::string& Peek() const { return words[at]; }
};

// Splits a line into words; a double-quoted string is one word (quotes
// kept). A '#' followed by a blank or the end of the line starts a comment;
// followed by anything else it is a colour.
bool Split(const std::string& line, Tokens* t) {
  for (size_t i = 0; i < line.size();) {
    if (line[i] == '#' &&
        (i + 1 == line.size() || std::isspace(static_cast<unsigned char>(line[i + 1]))))
      break;
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    size_t end = i;
    if (line[i] == '"') {
      end = line.find('"', i + 1);
      // An opening quote with no closing quote fails the whole line, and Parse reports it as
      // unterminated text.
      if (end == std::string::npos) return false;
      ++end;
    } else {
      while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
    }
    t->words.push_back(line.substr(i, end - i));
    i = end;
  }
  return true;
}

// Reads one line's words through the shared Tokens cursor. Every reader advances `at` past what it
// consumed. On failure each one writes "name:line: reason" into *why and returns false, so results
// chain with &&. name_ is a reference to the name passed to Parse, which outlives the parser.
class Parser {
 public:
  Parser(const std::string& name, int line, Tokens& t, std::string* why)
      : name_(name), line_(line), t_(t), why_(why) {}

  bool Fail(const std::string& what) {
    *why_ = name_ + ":" + std::to_string(line_) + ": " + what;
    return false;
  }
  // The whole word must convert: "1e3" passes, but "12px", "inf" and "nan" fail.
  bool Number(double* v) {
    if (t_.Done()) return Fail("a number is missing");
    const std::string& w = t_.words[t_.at++];
    char* end = nullptr;
    *v = std::strtod(w.c_str(), &end);
    if (end == w.c_str() || *end != 0 || !std::isfinite(*v)) return Fail("not a number: " + w);
    return true;
  }
  bool Numbers(std::vector<double>* out, int n) {
    for (int i = 0; i < n; ++i) {
      double v = 0;
      if (!Number(&v)) return false;
      out->push_back(v);
    }
    return true;
  }
  bool Point(Vec* p) {
    // Only reached through Points, which has already checked that the word contains a comma. x
    // must end exactly at the comma and y must fill the rest: "3,4" passes, while "3,", ",4" and
    // "3,4x" fail.
    const std::string& w = t_.words[t_.at++];
    const size_t comma = w.find(',');
    char* end = nullptr;
    if (comma != std::string::npos) {
      p->x = std::strtod(w.c_str(), &end);
      if (end == w.c_str() + comma) {
        p->y = std::strtod(w.c_str() + comma + 1, &end);
        if (*end == 0 && end != w.c_str() + comma + 1) return true;
      }
    }
    return Fail("not a point x,y: " + w);
  }
  bool Points(std::vector<Vec>* out, size_t least) {
    // Takes points greedily up to the first word without a comma, so the numbers and style words
    // that follow are left for the next reader.
    while (!t_.Done() && t_.Peek().find(',') != std::string::npos) {
      Vec p;
      if (!Point(&p)) return false;
      out->push_back(p);
    }
    if (out->size() < least) return Fail("needs at least " + std::to_string(least) + " points");
    return true;
  }
  bool Colour(Rgb* c) {
    if (t_.Done()) return Fail("a colour is missing");
    const std::string& w = t_.words[t_.at++];
    // Accepts exactly '#' plus six hex digits. For example, "#FF8000" gives channels 255, 128 and
    // 0, kept as doubles on the 0–255 scale.
    if (w.size() != 7 || w[0] != '#' ||
        w.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
      return Fail("not a colour #rrggbb: " + w);
    }
    const unsigned long v = std::stoul(w.substr(1), nullptr, 16);
    *c = {double(v >> 16 & 255), double(v >> 8 & 255), double(v & 255)};
    return true;
  }
  bool PaintOf(Paint* p) {
    if (t_.Done()) return Fail("a paint is missing");
    if (t_.Peek() == "linear" || t_.Peek() == "radial") {
      const bool linear = t_.words[t_.at++] == "linear";
      std::vector<double> v;
      // The forms are "linear x0 y0 x1 y1 #from #to" and "radial cx cy r #from #to". Any other
      // word is read as a solid colour.
      if (!Numbers(&v, linear ? 4 : 3)) return false;
      p->kind = linear ? Paint::kLinear : Paint::kRadial;
      p->p0 = {v[0], v[1]};
      if (linear) {
        p->p1 = {v[2], v[3]};
      } else {
        // The radius is floored so that Paint::At never divides by zero.
        p->r = std::max(v[2], 1e-9);
      }
      return Colour(&p->from) && Colour(&p->to);
    }
    p->kind = Paint::kSolid;
    return Colour(&p->from);
  }
  bool StyleOf(Style* s) {
    // Style words run to the end of the line, and a repeated word overrides the earlier one. After
    // this loop the line is always fully consumed.
    while (!t_.Done()) {
      const std::string w = t_.words[t_.at++];
      if (w == "fill") {
        if (!PaintOf(&s->fill)) return false;
      } else if (w == "stroke") {
        if (!Number(&s->stroke_width) || !PaintOf(&s->stroke)) return false;
      } else if (w == "opacity") {
        if (!Number(&s->opacity)) return false;
      } else {
        return Fail("unknown word: " + w);
      }
    }
    // A shape must paint something: at least a fill or a stroke is required.
    if (s->fill.kind == Paint::kNone && s->stroke.kind == Paint::kNone)
      return Fail("neither fill nor stroke");
    return true;
  }
  bool Expect(const char* word) {
    if (t_.Done() || t_.Peek() != word) return Fail(std::string("expected ") + word);
    ++t_.at;
    return true;
  }

 private:
  const std::string& name_;
  int line_;
  Tokens& t_;
  std::string* why_;
};

}  // namespace

// numbers are the image numbers; later image lines append to them. view_w and view_h are the
// design-unit extent of the canvas. keyed means pixels left mostly uncovered become transparent,
// and matte is the colour they start from.
struct CArtwork::Data {
  std::vector<int> numbers;
  double view_w = 100, view_h = 100;
  bool keyed = false;
  Paint background;
  Rgb matte;
  bool dither = false;
  std::vector<Shape> shapes;
};

CArtwork::CArtwork(std::unique_ptr<Data> data) : data_(std::move(data)) {}
CArtwork::~CArtwork() = default;
const std::vector<int>& CArtwork::Numbers() const { return data_->numbers; }

// Parses the artwork one line at a time. Blank and comment-only lines are skipped, the first
// command must be image, and every word on a line must be used. Shapes are stored in file order,
// which is the order Draw paints them, so later shapes cover earlier ones. On any error it sets
// *why and returns null.
std::unique_ptr<CArtwork> CArtwork::Parse(const std::string& name, const std::string& text,
                                          std::string* why) {
  auto data = std::make_unique<Data>();
  std::istringstream in(text);
  std::string line;
  bool have_ground = false;
  for (int number = 1; std::getline(in, line); ++number) {
    Tokens t;
    Parser p(name, number, t, why);
    if (!Split(line, &t)) {
      p.Fail("unterminated text");
      return nullptr;
    }
    if (t.Done()) continue;
    const std::string command = t.words[t.at++];
    if (data->numbers.empty() && command != "image") {
      p.Fail("the first command must be image");
      return nullptr;
    }
    bool ok = true;
    if (command == "image") {
      double v = 0;
      while (ok && !t.Done() && (ok = p.Number(&v))) {
        if (v < 0 || v != std::floor(v)) ok = p.Fail("not an image number");
        data->numbers.push_back(int(v));
      }
      if (ok && data->numbers.empty()) ok = p.Fail("no image number");
    } else if (command == "view") {
      ok = p.Number(&data->view_w) && p.Number(&data->view_h);
      if (ok && (data->view_w <= 0 || data->view_h <= 0)) ok = p.Fail("empty view");
    } else if (command == "background") {
      ok = p.PaintOf(&data->background);
      have_ground = true;
    } else if (command == "key") {
      ok = p.Colour(&data->matte);
      // A key counts as a ground in place of a background.
      data->keyed = have_ground = true;
    } else if (command == "dither") {
      data->dither = true;
    } else {
      Shape s;
      s.line = number;
      std::vector<double>& v = s.v;
      if (command == "rect") {
        s.kind = ShapeKind::kRect;
        ok = p.Numbers(&v, 4);
        // The corner radius defaults to 0 so that Distance can always read v[4].
        v.push_back(0);
        if (ok && !t.Done() && t.Peek() == "round") {
          ++t.at;
          ok = p.Number(&v[4]);
        }
      } else if (command == "circle") {
        s.kind = ShapeKind::kCircle;
        ok = p.Numbers(&v, 3);
      } else if (command == "ellipse") {
        s.kind = ShapeKind::kEllipse;
        ok = p.Numbers(&v, 4) && (v[2] > 0 && v[3] > 0 ? true : p.Fail("empty ellipse"));
      } else if (command == "polygon") {
        s.kind = ShapeKind::kPolygon;
        ok = p.Points(&s.points, 3);
      } else if (command == "line") {
        s.kind = ShapeKind::kLine;
        ok = p.Points(&s.points, 2) && p.Expect("width") && p.Numbers(&v, 1);
      } else if (command == "arc") {
        s.kind = ShapeKind::kArc;
        // The arc numbers are cx, cy, r, then the start and end angles in degrees; the width
        // follows as v[5].
        ok = p.Numbers(&v, 5) && p.Expect("width") && p.Numbers(&v, 1);
        // Equal angles are allowed. Because from never exceeds to, Distance can lift the angle of
        // a point up to from and then compare it with to.
        if (ok && v[4] < v[3]) ok = p.Fail("an arc ends before it starts");
      } else if (command == "text") {
        s.kind = ShapeKind::kText;
        // The numbers are x, y and the size, all in design units; the size is later scaled by sy
        // in DrawText.
        ok = p.Numbers(&v, 3);
        if (ok && (t.Done() || t.Peek().size() < 2 || t.Peek()[0] != '"'))
          ok = p.Fail("text needs a quoted string");
        if (ok) {
          // Split only makes a word start with a quote when it also ends with one, so stripping
          // one character from each end leaves the text.
          s.text = t.words[t.at].substr(1, t.words[t.at].size() - 2);
          ++t.at;
          for (; !t.Done(); ++t.at) {
            const std::string& w = t.Peek();
            // Options end at the first other word, which StyleOf then reads.
            if (w == "bold")
              s.bold = true;
            else if (w == "left")
              s.align = -1;
            else if (w == "centre")
              s.align = 0;
            else if (w == "right")
              s.align = 1;
            else
              break;
          }
        }
      } else {
        p.Fail("unknown command: " + command);
        return nullptr;
      }
      ok = ok && p.StyleOf(&s.style);
      if (ok) data->shapes.push_back(std::move(s));
    }
    // Shapes always reach here with no words left. This check matters for view, background, key
    // and dither, which ignore any extra words of their own.
    if (ok && !t.Done()) ok = p.Fail("unexpected: " + t.Peek());
    if (!ok) return nullptr;
  }
  if (data->numbers.empty()) {
    *why = name + ": no image command";
    return nullptr;
  }
  if (!have_ground) {
    *why = name + ": needs a background or a key";
    return nullptr;
  }
  return std::unique_ptr<CArtwork>(new CArtwork(std::move(data)));
}

// ---- drawing ------------------------------------------------------------

namespace {

// colour and alpha hold one entry per pixel, row by row, w*h in all. alpha is the accumulated
// coverage that Draw uses to decide transparency for keyed artwork.
struct Canvas {
  int w, h;
  double sx, sy;  // pixels per design unit
  std::vector<Rgb> colour;
  std::vector<double> alpha;

  Vec Design(double px, double py) const { return {px / sx, py / sy}; }
  // Paints colour over the pixel and accumulates alpha like stacked layers. For example, two
  // blends at 0.5 on an empty pixel give alpha 0.5, then 0.75.
  void Blend(int x, int y, Rgb c, double a) {
    const size_t i = size_t(y) * w + x;
    colour[i] = Mix(colour[i], c, a);
    alpha[i] = alpha[i] + a * (1 - alpha[i]);
  }
};

// The sample grid: finer for small pictures, where each pixel shows more.
int SamplesPerSide(int w, int h) { return w * h <= 100 * 100 ? 8 : 4; }

// Only pixels inside the shape's Bounds box, clipped to the canvas, are sampled. Each sample
// counts toward the fill if it lies inside the shape, and toward the stroke if it lies within half
// the stroke width of the edge, so the stroke straddles the outline. The fill is blended first and
// the stroke over it. For example, with n = 4, 6 of 16 samples inside and opacity 1, the fill is
// blended at 0.375.
void DrawShape(Canvas& c, const Shape& s) {
  Vec lo, hi;
  Bounds(s, &lo, &hi);
  const int x0 = std::max(0, int(std::floor(lo.x * c.sx))),
            x1 = std::min(c.w - 1, int(std::ceil(hi.x * c.sx)));
  const int y0 = std::max(0, int(std::floor(lo.y * c.sy))),
            y1 = std::min(c.h - 1, int(std::ceil(hi.y * c.sy)));
  // A 100×100 canvas gets 8×8 = 64 samples per pixel; 101×100 drops to 4×4.
  const int n = SamplesPerSide(c.w, c.h);
  const double half_stroke = s.style.stroke_width / 2;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      int in_fill = 0, in_stroke = 0;
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
          // Samples sit at the centres of an n×n subgrid, so none falls on a pixel boundary.
          const double d = Distance(s, c.Design(x + (i + 0.5) / n, y + (j + 0.5) / n));
          in_fill += d <= 0;
          in_stroke += std::abs(d) <= half_stroke;
        }
      }
      const Vec centre = c.Design(x + 0.5, y + 0.5);
      const double samples = double(n) * n;
      if (s.style.fill.kind != Paint::kNone && in_fill) {
        c.Blend(x, y, s.style.fill.At(centre), s.style.opacity * in_fill / samples);
      }
      if (s.style.stroke.kind != Paint::kNone && in_stroke) {
        c.Blend(x, y, s.style.stroke.At(centre), s.style.opacity * in_stroke / samples);
      }
    }
  }
}

// UTF-8 to code points (the artwork's own texts; malformed bytes are skipped).
std::u32string Decode(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + extra >= text.size() + (extra == 0)) {
      ++i;
      continue;
    }
    char32_t u = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) u = u << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(u);
    i += 1 + extra;
  }
  return out;
}

// Opens the regular or bold face for each text shape and sets the size in pixels: the design size
// times sy, at 72 dpi, so one point equals one pixel. It measures the advances first to place the
// pen for left, centre or right alignment. Each glyph's coverage is blended with the fill paint at
// the pixel centre, scaled by opacity. Characters that fail to load are skipped. If the face
// cannot be opened, it returns false without touching the canvas.
bool DrawText(Canvas& c, const Shape& s, FT_Library library, const CArtworkFaces& faces,
              std::string* why) {
  FT_Face face;
  const std::string& path = s.bold ? faces.bold : faces.regular;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
    *why = path + ": not a face FreeType can open";
    return false;
  }
  const double size = s.v[2] * c.sy;
  FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(size * 64)), 72, 72);
  const std::u32string letters = Decode(s.text);
  double width = 0;
  for (char32_t u : letters) {
    if (FT_Load_Char(face, u, FT_LOAD_DEFAULT) == 0) width += face->glyph->advance.x / 64.0;
  }
  // Centred text starts half its width left of x; right-aligned text starts its full width left of
  // x.
  double pen = s.v[0] * c.sx - (s.align == 0 ? width / 2 : s.align > 0 ? width : 0);
  const double baseline = s.v[1] * c.sy;
  for (char32_t u : letters) {
    // The pen's fraction of a pixel goes into the outline, so letters keep
    // their exact spacing.
    FT_Vector shift{FT_Pos(std::lround((pen - std::floor(pen)) * 64)),
                    FT_Pos(std::lround((baseline - std::floor(baseline)) * -64))};
    // The transform stays set on the face, so it is renewed before every glyph with that glyph's
    // own fraction.
    FT_Set_Transform(face, nullptr, &shift);
    if (FT_Load_Char(face, u, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    const int left = int(std::floor(pen)) + g->bitmap_left,
              top = int(std::floor(baseline)) - g->bitmap_top;
    // Glyph pixels that fall off the canvas are dropped one by one, so text may run past the
    // edges.
    for (unsigned y = 0; y < g->bitmap.rows; ++y) {
      for (unsigned x = 0; x < g->bitmap.width; ++x) {
        const int px = left + int(x), py = top + int(y);
        const double a = g->bitmap.buffer[y * g->bitmap.pitch + x] / 255.0;
        if (a > 0 && px >= 0 && py >= 0 && px < c.w && py < c.h) {
          c.Blend(px, py, s.style.fill.At(c.Design(px + 0.5, py + 0.5)), a * s.style.opacity);
        }
      }
    }
    pen += g->advance.x / 64.0;
  }
  FT_Done_Face(face);
  return true;
}

// Ordered dither offsets by row, in units of one step of the 5-bit channels.
// Rows only: the pictures' gradients run top to bottom, and whole rows of one
// colour keep the runs long.
constexpr double kDither[4] = {-0.375, 0.125, -0.125, 0.375};

// Maps channels on the 0–255 scale to 5-bit levels, with offset measured in level steps. For
// example, 128 gives 128/255*31 ≈ 15.56, which rounds to 16; with offset -0.375 it gives 15.19,
// which rounds to 15. Red goes at bit 11, green at bit 6 and blue at bit 0.
uint16_t Quantise(Rgb c, double offset) {
  auto level = [&](double v, int bits) {
    const double steps = (1 << bits) - 1;
    return std::clamp(int(std::lround(v / 255 * steps + offset)), 0, int(steps));
  };
  // Green keeps 5 bits: run-length images cannot hold the sixth.
  const int r = level(c.r, 5), g = level(c.g, 5), b = level(c.b, 5);
  return static_cast<uint16_t>(r << 11 | g << 6 | b);
}

}  // namespace

// Fills the canvas with the ground, paints the shapes in file order, then converts every pixel to
// 16 bits. With a key, the canvas starts at the matte colour with alpha 0; otherwise it starts
// with the background paint and alpha 1. For example, 200 pixels across a view 100 wide gives sx =
// 2.
bool CArtwork::Draw(int width, int height, const CArtworkFaces& faces,
                    std::vector<uint16_t>* pixels, std::string* why) const {
  const Data& d = *data_;
  Canvas c{width, height, width / d.view_w, height / d.view_h, {}, {}};
  c.colour.resize(size_t(width) * height);
  c.alpha.assign(size_t(width) * height, d.keyed ? 0.0 : 1.0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      c.colour[size_t(y) * width + x] =
          d.keyed ? d.matte : d.background.At(c.Design(x + 0.5, y + 0.5));
    }
  }
  FT_Library library = nullptr;
  for (const Shape& s : d.shapes) {
    if (s.kind != ShapeKind::kText) {
      DrawShape(c, s);
      continue;
    }
    // FreeType is started only for the first text shape. Every return after that point shuts it
    // down again.
    if (!library && FT_Init_FreeType(&library) != 0) {
      *why = "FreeType does not start";
      return false;
    }
    if (!DrawText(c, s, library, faces, why)) {
      FT_Done_FreeType(library);
      return false;
    }
  }
  if (library) FT_Done_FreeType(library);

  pixels->resize(size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t i = size_t(y) * width + x;
      // Keyed pixels less than 30% covered become transparent. Pixels above that keep their colour
      // blended over the matte, so antialiased edges carry some of the matte colour.
      if (d.keyed && c.alpha[i] < 0.3) {
        (*pixels)[i] = kTransparent;
        continue;
      }
      // The dither offset depends only on the row: row 5 uses kDither[1], which is 0.125.
      uint16_t q = Quantise(c.colour[i], d.dither ? kDither[y & 3] : 0);
      // A drawn pixel never takes the transparent colour by chance.
      if (q == kTransparent) q += 1;
      (*pixels)[i] = q;
    }
  }
  return true;
}

}  // namespace fw::banks
