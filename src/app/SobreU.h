// The "Sobre" box: the program's icon, name, version and company, the folder
// the logs go to, and a button that opens that folder in Explorer.
#pragma once

#include <string>

#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"

class TFSobre : public TForm {
 public:
  explicit TFSobre(TComponent* AOwner);
  ~TFSobre() override;

  TImage* Image1;
  TLabel* Label1;  // name
  TLabel* Label2;  // version
  TLabel* Label3;  // company
  TLabel* Label4;  // "Pasta dos registros:"
  TLabel* Label5;  // the folder
  TBitBtn* BitBtn1;  // "Abrir pasta"
  TBitBtn* BitBtn2;  // "OK"

  // Reads the version and the folder again; the box shows what holds now.
  void UpdateTexts();
  void BitBtn1Click(TObject* Sender);
  void BitBtn2Click(TObject* Sender);
};

extern TFSobre* FSobre;

// The product version's text of a version record's bytes ("1.2.0.0", or
// "1.2.0.0 (modificada)" from a changed tree); "a.b.c.d" from its file
// version numbers where it has no such text; empty when it holds neither.
std::string VersionOf(const std::string& versionRecord);
// The full path of the current directory, where the logs go.
std::string LogFolder();
