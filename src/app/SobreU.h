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
  TLabel* LabelNome;  // name
  TLabel* LabelVersao;  // version
  TLabel* LabelEmpresa;  // company
  TLabel* LabelPastaTitulo;  // "Pasta dos registros:"
  TLabel* LabelPasta;  // the folder
  TBitBtn* AbrirPasta;  // "Abrir pasta"
  TBitBtn* BotaoOK;  // "OK"

  // Reads the version and the folder again; the box shows what holds now.
  void UpdateTexts();
  void AbrirPastaClick(TObject* Sender);
  void OKClick(TObject* Sender);
};

extern TFSobre* FSobre;

// The product version's text of a version record's bytes ("1.2.0.0", or
// "1.2.0.0 (modificada)" from a changed tree); "a.b.c.d" from its file
// version numbers where it has no such text; empty when it holds neither.
std::string VersionOf(const std::string& versionRecord);
// The full path of the current directory, where the logs go.
std::string LogFolder();
