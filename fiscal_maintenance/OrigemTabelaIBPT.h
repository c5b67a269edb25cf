#pragma once
// Where the IBPT table comes from: the current version asked of the maker's
// update service, the state's file "TabelaIBPTax" + state + version + ".csv"
// read from the terminal's IBPT folder or, when it is not there, downloaded
// from the same service (kept in memory, not written to the folder), and its
// rows converted into the program's own record. Main thread (the update
// dialog); the requests block.
#include <QString>
#include <functional>

#include "fiscal_maintenance/ClienteHttpIBPT.h"
#include "fiscal_maintenance/DadosIBPT.h"
#include "fiscal_maintenance/KacIBPTax.h"

namespace Kestro::PDV::Fiscal {

// The maker's update service: its base address (a setting, https only) and
// the HTTP client's settings. Paths under it: "/ibpt/versao.php" (the version
// as plain text) and "/ibpt/" + the file name.
struct TServicoTabelaIBPT {
    QString EnderecoBase;
    TConfiguracaoHttpIBPT Http;
};

// Raises EKacIBPTax "Endereco do servico IBPT nao configurado" when empty and
// "Endereco do servico IBPT deve usar https" for any other scheme (or no host):
// the table's rates end up in every NFC-e and DANFE.
void ValidarEnderecoServicoIBPT(const QString& endereco);

// The trimmed answer of "/ibpt/versao.php". Never raises: any failure (the
// address refused before any request, the transport, a text that is no
// version) gives an empty version and the NFC-e log line
// "Erro ao baixar versão atual da tabela IBPT: " + the reason.
QString ObterVersaoTabelaIBPT(const TServicoTabelaIBPT& servico);

// "TabelaIBPTax" + state + version + ".csv".
QString NomeArquivoTabelaIBPT(const QString& uf, const QString& versao);

// Opens `caminho` when it exists (its result not examined); otherwise runs
// antesDeBaixar, downloads base + "/ibpt/" + nome (the address checked first)
// and raises EKacIBPTax "Não foi possível efetuar o download do arquivo!"
// when the server refuses it. Reader, file and transport errors propagate.
void AbrirTabelaIBPT(TKacIBPTax& leitor, const QString& caminho, const QString& nome, const TServicoTabelaIBPT& servico,
                     const std::function<void()>& antesDeBaixar);

// One item per row in file order (the NCM codes in key form), then validity,
// key, version and source.
TDadosTabelaIBPT ConverterTabelaIBPT(const TKacIBPTax& leitor);

// The state's table of that version, from the folder or the service.
TDadosTabelaIBPT CarregarTabelaIBPT(const TServicoTabelaIBPT& servico, const QString& pasta, const QString& uf,
                                    const QString& versao, const std::function<void()>& antesDeBaixar = {});

} // namespace Kestro::PDV::Fiscal
