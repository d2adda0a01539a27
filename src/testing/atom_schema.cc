/*
 * Holds one XML grammar as a character constant and has no logic of its own. Validation starts at
 * the feed element and follows named definitions down through entries and their child elements to
 * the value types, which are string patterns at the bottom. The include does more than declare the
 * name: a const array at namespace scope has internal linkage unless an extern declaration comes
 * first, so without it users of the header would fail to link. The header gives no array size, so
 * users must rely on the terminating NUL for the length.
 */
#include "testing/atom_schema.h"

namespace freshet {

// The XML declaration must be the first bytes, so nothing may stand between the opening
// parenthesis and it. Patterns match the whole value and the string type keeps white space, so
// "urn:a:1" passes as a URI, but "/a" or a padded URI fails. A date needs its offset:
// 2024-05-01T12:00:00Z passes, the same without Z fails. Feed metadata may come in any order but
// before the entries. Foreign attributes need a namespace and extension elements a non-Atom one,
// so misspelled Atom names are rejected. Content with a media type must be empty and have a src.
const char kAtomRelaxNgSchema[] = R"rng(<?xml version="1.0" encoding="utf-8"?>
<grammar xmlns="http://relaxng.org/ns/structure/1.0"
         xmlns:atom="http://www.w3.org/2005/Atom"
         ns="http://www.w3.org/2005/Atom"
         datatypeLibrary="http://www.w3.org/2001/XMLSchema-datatypes">

  <start>
    <ref name="atomFeed"/>
  </start>

  <!-- Attributes every Atom element may carry. -->
  <define name="atomCommonAttributes">
    <optional><attribute name="xml:base"><ref name="atomUri"/></attribute></optional>
    <optional><attribute name="xml:lang"><ref name="atomLanguageTag"/></attribute></optional>
    <zeroOrMore><ref name="undefinedAttribute"/></zeroOrMore>
  </define>

  <!-- Text constructs: plain text, escaped HTML, or one XHTML div. -->
  <define name="atomPlainTextConstruct">
    <ref name="atomCommonAttributes"/>
    <optional>
      <attribute name="type"><choice><value>text</value><value>html</value></choice></attribute>
    </optional>
    <text/>
  </define>
  <define name="atomXHTMLTextConstruct">
    <ref name="atomCommonAttributes"/>
    <attribute name="type"><value>xhtml</value></attribute>
    <ref name="xhtmlDiv"/>
  </define>
  <define name="atomTextConstruct">
    <choice>
      <ref name="atomPlainTextConstruct"/>
      <ref name="atomXHTMLTextConstruct"/>
    </choice>
  </define>

  <define name="atomPersonConstruct">
    <ref name="atomCommonAttributes"/>
    <interleave>
      <element name="name"><data type="string"><param name="minLength">1</param></data></element>
      <optional><element name="uri"><ref name="atomUri"/></element></optional>
      <optional><element name="email"><ref name="atomEmailAddress"/></element></optional>
      <zeroOrMore><ref name="extensionElement"/></zeroOrMore>
    </interleave>
  </define>

  <define name="atomDateConstruct">
    <ref name="atomCommonAttributes"/>
    <ref name="atomDate"/>
  </define>

  <define name="atomFeed">
    <element name="feed">
      <ref name="atomCommonAttributes"/>
      <interleave>
        <oneOrMore><ref name="atomAuthor"/></oneOrMore>
        <zeroOrMore><ref name="atomCategory"/></zeroOrMore>
        <zeroOrMore><ref name="atomContributor"/></zeroOrMore>
        <optional><ref name="atomGenerator"/></optional>
        <optional><ref name="atomIcon"/></optional>
        <ref name="atomId"/>
        <zeroOrMore><ref name="atomLink"/></zeroOrMore>
        <optional><ref name="atomLogo"/></optional>
        <optional><ref name="atomRights"/></optional>
        <optional><ref name="atomSubtitle"/></optional>
        <ref name="atomTitle"/>
        <ref name="atomUpdated"/>
        <zeroOrMore><ref name="extensionElement"/></zeroOrMore>
      </interleave>
      <zeroOrMore><ref name="atomEntry"/></zeroOrMore>
    </element>
  </define>

  <define name="atomEntry">
    <element name="entry">
      <ref name="atomCommonAttributes"/>
      <interleave>
        <zeroOrMore><ref name="atomAuthor"/></zeroOrMore>
        <zeroOrMore><ref name="atomCategory"/></zeroOrMore>
        <optional><ref name="atomContent"/></optional>
        <zeroOrMore><ref name="atomContributor"/></zeroOrMore>
        <ref name="atomId"/>
        <zeroOrMore><ref name="atomLink"/></zeroOrMore>
        <optional><ref name="atomPublished"/></optional>
        <optional><ref name="atomRights"/></optional>
        <optional><ref name="atomSummary"/></optional>
        <ref name="atomTitle"/>
        <ref name="atomUpdated"/>
        <zeroOrMore><ref name="extensionElement"/></zeroOrMore>
      </interleave>
    </element>
  </define>

  <define name="atomContent">
    <element name="content">
      <ref name="atomCommonAttributes"/>
      <choice>
        <group>
          <optional>
            <attribute name="type"><choice><value>text</value><value>html</value></choice></attribute>
          </optional>
          <text/>
        </group>
        <group>
          <attribute name="type"><value>xhtml</value></attribute>
          <ref name="xhtmlDiv"/>
        </group>
        <group>
          <attribute name="type"><ref name="atomMediaType"/></attribute>
          <attribute name="src"><ref name="atomUri"/></attribute>
          <empty/>
        </group>
      </choice>
    </element>
  </define>

  <define name="atomAuthor">
    <element name="author"><ref name="atomPersonConstruct"/></element>
  </define>
  <define name="atomContributor">
    <element name="contributor"><ref name="atomPersonConstruct"/></element>
  </define>
  <define name="atomCategory">
    <element name="category">
      <ref name="atomCommonAttributes"/>
      <attribute name="term"/>
      <optional><attribute name="scheme"><ref name="atomUri"/></attribute></optional>
      <optional><attribute name="label"/></optional>
      <ref name="undefinedContent"/>
    </element>
  </define>
  <define name="atomGenerator">
    <element name="generator">
      <ref name="atomCommonAttributes"/>
      <optional><attribute name="uri"><ref name="atomUri"/></attribute></optional>
      <optional><attribute name="version"/></optional>
      <text/>
    </element>
  </define>
  <define name="atomIcon">
    <element name="icon"><ref name="atomCommonAttributes"/><ref name="atomUri"/></element>
  </define>
  <define name="atomLogo">
    <element name="logo"><ref name="atomCommonAttributes"/><ref name="atomUri"/></element>
  </define>
  <define name="atomId">
    <element name="id"><ref name="atomCommonAttributes"/><ref name="atomUri"/></element>
  </define>
  <define name="atomLink">
    <element name="link">
      <ref name="atomCommonAttributes"/>
      <attribute name="href"><ref name="atomUri"/></attribute>
      <optional>
        <attribute name="rel">
          <choice><ref name="atomNCName"/><ref name="atomUri"/></choice>
        </attribute>
      </optional>
      <optional><attribute name="type"><ref name="atomMediaType"/></attribute></optional>
      <optional><attribute name="hreflang"><ref name="atomLanguageTag"/></attribute></optional>
      <optional><attribute name="title"/></optional>
      <optional><attribute name="length"/></optional>
      <ref name="undefinedContent"/>
    </element>
  </define>
  <define name="atomPublished">
    <element name="published"><ref name="atomDateConstruct"/></element>
  </define>
  <define name="atomUpdated">
    <element name="updated"><ref name="atomDateConstruct"/></element>
  </define>
  <define name="atomRights">
    <element name="rights"><ref name="atomTextConstruct"/></element>
  </define>
  <define name="atomSubtitle">
    <element name="subtitle"><ref name="atomTextConstruct"/></element>
  </define>
  <define name="atomSummary">
    <element name="summary"><ref name="atomTextConstruct"/></element>
  </define>
  <define name="atomTitle">
    <element name="title"><ref name="atomTextConstruct"/></element>
  </define>

  <!-- Value types. -->
  <define name="atomUri">
    <!-- An absolute URI: a scheme, a colon, then URI characters only. -->
    <data type="string">
      <param name="pattern">[A-Za-z][A-Za-z0-9+.\-]*:([A-Za-z0-9\-._~:/?#\[\]@!$&amp;'()*+,;=]|%[0-9A-Fa-f]{2})+</param>
    </data>
  </define>
  <define name="atomDate">
    <data type="string">
      <param name="pattern">[0-9]{4}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])T([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9](\.[0-9]+)?(Z|[+\-]([01][0-9]|2[0-3]):[0-5][0-9])</param>
    </data>
  </define>
  <define name="atomEmailAddress">
    <data type="string"><param name="pattern">.+@.+</param></data>
  </define>
  <define name="atomLanguageTag">
    <data type="string"><param name="pattern">[A-Za-z]{1,8}(-[A-Za-z0-9]{1,8})*</param></data>
  </define>
  <define name="atomMediaType">
    <data type="string"><param name="pattern">.+/.+</param></data>
  </define>
  <define name="atomNCName">
    <data type="string">
      <param name="minLength">1</param>
      <param name="pattern">[^:]*</param>
    </data>
  </define>

  <!-- What Atom leaves open: other namespaces' attributes and elements. -->
  <define name="undefinedAttribute">
    <attribute>
      <anyName>
        <except>
          <name ns="http://www.w3.org/XML/1998/namespace">base</name>
          <name ns="http://www.w3.org/XML/1998/namespace">lang</name>
          <nsName ns=""/>
        </except>
      </anyName>
    </attribute>
  </define>
  <define name="undefinedContent">
    <zeroOrMore>
      <choice><text/><ref name="anyForeignElement"/></choice>
    </zeroOrMore>
  </define>
  <define name="anyElement">
    <element>
      <anyName/>
      <zeroOrMore>
        <choice><attribute><anyName/></attribute><text/><ref name="anyElement"/></choice>
      </zeroOrMore>
    </element>
  </define>
  <define name="anyForeignElement">
    <element>
      <anyName><except><nsName ns="http://www.w3.org/2005/Atom"/></except></anyName>
      <zeroOrMore>
        <choice><attribute><anyName/></attribute><text/><ref name="anyElement"/></choice>
      </zeroOrMore>
    </element>
  </define>
  <define name="extensionElement">
    <ref name="anyForeignElement"/>
  </define>
  <define name="xhtmlDiv">
    <element>
      <name ns="http://www.w3.org/1999/xhtml">div</name>
      <zeroOrMore>
        <choice><attribute><anyName/></attribute><text/><ref name="anyXhtml"/></choice>
      </zeroOrMore>
    </element>
  </define>
  <define name="anyXhtml">
    <element>
      <nsName ns="http://www.w3.org/1999/xhtml"/>
      <zeroOrMore>
        <choice><attribute><anyName/></attribute><text/><ref name="anyXhtml"/></choice>
      </zeroOrMore>
    </element>
  </define>
</grammar>
)rng";

}  // namespace freshet
