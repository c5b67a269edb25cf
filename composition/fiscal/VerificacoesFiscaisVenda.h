#pragma once
// The checks the checkout asks of the PDV data module before a fiscal sale
// is opened, given items and concluded: the rejection-180 block, the NFC-e
// configuration (series, CSC, schemas, certificate), the certificate's
// expiry with its warning and its block, the items' fiscal data and the
// total the NFC-e will carry; and the capture of an item's fiscal data when
// it is added. The rules and texts are the fiscal layer's;
// this unit fixes what it is fed, in which order, and what is added.
//
// Thread: the main thread.
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

#include "foundation/database/Conexao.h"
#include "nfce/emission/context/CapturaProdutoFiscal.h"
#include "nfce/emission/context/DadosEmissaoNFCe.h"
#include "nfce/emission/context/ProdutoFiscalNFCe.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Fiscal {
class TKacNFe;
}

namespace Kestro::PDV::Composicao {

struct TDependenciasVerificacoesFiscais {
    std::function<std::shared_ptr<BancoDados::TConexao>()> CriarConexao; // a new local connection
    std::function<Fiscal::TKacNFe&()> Componente;                       // the interactive component
    std::function<QDateTime()> Agora;
    std::function<int()> Terminal;
    std::function<bool()> ModoNFCe;
    std::function<bool()> ModoValidacaoLocal;
    std::function<QString()> CNPJEstabelecimento;
    std::function<Fiscal::TEmitenteNFCe()> LerEmitente;
    std::function<bool(const QString& arquivo)> ArquivoExiste;
    std::function<bool(const QString& texto)> Confirmar; // yes/no, the second button the default
    Fiscal::TConsultarNCMFiscal ExisteNCM;
    // Optional (the capture raises without them): the commercial connection
    // the capture reads on, the default CFOPs, the terminal's UF and the
    // register lookups of CEST and ANP descriptions.
    std::function<BancoDados::TConexao&()> ConexaoComercial;
    std::function<Fiscal::TConfiguracaoCFOP()> CFOP;
    std::function<QString()> UF;
    std::function<QString(const QString& ncm)> ConsultarCEST;
    std::function<QString(int codigoANP)> DescreverANP;
};

class TVerificacoesFiscaisVenda {
public:
    explicit TVerificacoesFiscaisVenda(TDependenciasVerificacoesFiscais dependencias);

    [[nodiscard]] QString BloqueioFiscalNFCe();
    // The first problem prefixed "Terminal %d, NFC-e em %s. "; empty when none.
    [[nodiscard]] QString PendenciasConfiguracaoNFCe();
    [[nodiscard]] QDateTime LerVencimentoCertificadoNFCe();
    [[nodiscard]] int GetDiasVencimentoCertificadoDigital();
    // EVenda "Aguarde o operador responder ao aviso do certificado digital
    // antes de abrir outra venda." while the question is on screen.
    void ValidarCertificadoNaAberturaVenda();
    void ValidarCertificadoVendaNFCe();
    [[nodiscard]] QString PendenciasFiscaisDaVenda(const Vendas::TDadosVenda& venda);
    // EVenda "Terminal %d. <UF pendency>"; the total check's EArgumentException.
    void ValidarTotalFiscalDaVenda(const Vendas::TDadosVenda& venda);

    // The product's fiscal snapshot for today; the capture's refusals reach
    // the caller. The web form completes it with the IBS/CBS rule of the
    // rates the local web service sent.
    [[nodiscard]] Fiscal::TProdutoFiscalNFCe CapturarFiscalVenda(int produto, const QString& ean,
                                                                 bool usarRetaguardaRTC);
    [[nodiscard]] Fiscal::TProdutoFiscalNFCe CapturarFiscalVendaWeb(int produto, const QString& ean,
                                                                    const QString& classificacao, Currency aliquotaUF,
                                                                    Currency aliquotaMunicipio, Currency aliquotaCBS);

private:
    TDependenciasVerificacoesFiscais F;
    bool FConfirmandoAberturaPorCertificado = false;
};

} // namespace Kestro::PDV::Composicao
