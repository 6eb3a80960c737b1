// SPDX-License-Identifier: MIT
// The About box (template 100): program name and version, release date, and
// two links, the author's e-mail address and the vendor's web address (both
// settings of the build), blue in every state.
#pragma once

#include "HyperLink.h"
#include "MyDialog.h"

namespace dw {

// The build's addresses.
extern const char* const kAuthorEmail;
extern const char* const kWebAddress;

class CAboutDlg : public CMyDialog {
 public:
  explicit CAboutDlg(HWND parent = nullptr);
  ~CAboutDlg() override;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;

  CHyperLink& WebLink() { return webLink_; }
  CHyperLink& EmailLink() { return emailLink_; }

 private:
  CHyperLink webLink_;
  CHyperLink emailLink_;
};

}  // namespace dw
