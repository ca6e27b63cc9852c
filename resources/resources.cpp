// The resources themselves are compiled in by qt_add_resources; this unit only
// gives the library a body.
namespace tessary::resources {
int anchor() { return 0; }
}
