// The structure of an Atom 1.0 feed document (RFC 4287) as a RELAX NG schema
// in XML syntax, for xmllint --relaxng. It follows the RFC's own schema and
// is stricter where this program's feed means to be: the feed has an
// author, ids and link targets are absolute URIs in ASCII, and dates are
// RFC 3339 date-times with their offsets.
#ifndef FRESHET_TESTING_ATOM_SCHEMA_H_
#define FRESHET_TESTING_ATOM_SCHEMA_H_

namespace freshet {

extern const char kAtomRelaxNgSchema[];

}  // namespace freshet

#endif  // FRESHET_TESTING_ATOM_SCHEMA_H_
