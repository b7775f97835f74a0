// The platform stand-ins live in this folder; this file keeps the library non-empty.
namespace host {
int version() { return 1; }
}
