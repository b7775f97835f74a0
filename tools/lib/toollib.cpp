// The writers that tools, tests, fuzz seeds and the demo data share live beside this file.
namespace toollib {
int version() { return 1; }
}
