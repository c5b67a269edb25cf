#pragma once
// The checks the settings centre runs before it saves: the store logo file,
// the backup folder, the service addresses, the terminal number, the scale
// label mask, and the open-sale guard of the terminal. Stateless; any thread;
// they raise (never show) with the operator's texts.
#include <QString>

#include "foundation/core/ArquivoAtomico.h"
#include "foundation/core/Excecao.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Composicao {

inline constexpr qint64 TamanhoMaximoLogomarca = 2097152; // 2 MB
inline constexpr int DimensaoMaximaLogomarca = 2048;

// ".png", ".jpg", ".jpeg" or ".bmp", any case.
bool ExtensaoLogomarcaValida(const QString& arquivo);
// EArgumentException "o arquivo excede 2 MB" or "use dimensoes de ate 2048 x
// 2048 pixels"; EArquivo when the file cannot be opened or read as a picture.
void VerificarArquivoLogomarca(const QString& arquivo);
// Creates the folder (with its parents) and writes and removes a probe file
// ".pdv-escrita-{GUID}.tmp" in it. EArquivo "nao foi possivel criar a pasta",
// "nao foi possivel gravar na pasta" or "nao foi possivel remover o arquivo
// de verificacao"; no probe file is left where it can be removed.
void VerificarEscritaPasta(const QString& pasta);
// True when the trimmed host is not empty and the trimmed port is not an
// integer from 1 to 65535.
bool PortaServicoInvalida(const QString& host, const QString& porta);
// The first problem: 1 integration on without load server, 2 without load
// path, 3 SMTP port, 4 proxy port; 0 none.
int ValidarEnderecosConfiguracao(bool integracao, const QString& servidorCarga, const QString& caminhoCarga,
                                 const QString& servidorSmtp, const QString& portaSmtp, const QString& hostProxy,
                                 const QString& portaProxy);

// The terminal number typed in the centre: an integer from 1 to 999, or 0.
int TerminalDigitado(const QString& texto);
// "Série da NFC-e: 007" for a valid number, "Série da NFC-e: -" otherwise.
QString RotuloSerieNFCe(const QString& textoTerminal);
// The scale label mask trimmed and upper-cased when it is empty or 13
// characters of "2C+(P+T*|T+P*)D"; EArgumentException with the mask message otherwise.
QString NormalizarMascaraEtiqueta(const QString& mascara);
QString MensagemMascaraEtiqueta();

// Sales of the terminal still open: in editing or payment, or concluded with
// a fiscal pendency not yet concluded (the NFC-e still to be issued).
int ContarVendasAbertas(BancoDados::TTransacao& transacao, int terminal);

} // namespace Kestro::PDV::Composicao
