#pragma once
// The sale receipt of a sale for which the terminal issues no NFC-e: a
// non-fiscal sale, its cancellation, and a sale whose fiscal document the
// back office issues. The sale first fills an NF-e document as if for an
// NFC-e; the receipt is then laid out from that document as printer tag
// text in the receipt printer's buffer, closed by a paper cut, and says
// twice that it is no fiscal document.
//
// Thread: the printer's (the main thread). Blocks while it prints. Raises
// Vendas::EVenda "Numero do cupom nao fiscal nao encontrado", the issuer
// step's "CRT nao suportado", the sale's own refusals and the printer's.
#include <QString>
#include <QStringList>
#include <functional>

#include "foundation/startup/DadosTerminal.h"
#include "nfce/document/model/NFe.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Impressao {
class TKacPosPrinter;
}

namespace Kestro::PDV::Fiscal {

// The description of a payment method (TB_FINALIZADORA.DESCRICAO by
// ID_FINALIZADORA); empty when there is none.
using TConsultarFinalizadora = std::function<QString(int idFinalizadora)>;

class TImpressoNFeNaoFiscal {
public:
    // The printer and document are not owned; both outlive the object.
    TImpressoNFeNaoFiscal(QStringList descricoesPagamento, const NFe::TNFe& nfe, Impressao::TKacPosPrinter& impressora);

    // Clears the printer's buffer, lays the receipt out in it and prints it
    // (tags decoded, code page applied, one copy).
    void Imprimir();

    // Fills the document from the sale: issuer, the items not cancelled,
    // totals, approved payments, change and the additional information.
    static void MontarComprovanteRetaguarda(NFe::TNFe& nota, const Vendas::TDadosVenda& dados,
                                            const Infraestrutura::TEmitenteNFCe& emitente, int numeroCupom);
    // One description per approved payment of a non-fiscal sale (none for
    // another sale): the lookup's answer without "<", ">" and line breaks,
    // or "Finalizadora <id>".
    static QStringList DescricoesFinalizadoras(const Vendas::TDadosVenda& dados,
                                               const TConsultarFinalizadora& consultar);
    // Builds, fills and prints the receipt of the sale.
    static void ImprimirVendaRetaguarda(const Vendas::TDadosVenda& dados, const Infraestrutura::TEmitenteNFCe& emitente,
                                        Impressao::TKacPosPrinter& impressora, int numeroCupom,
                                        const TConsultarFinalizadora& consultarFinalizadora);

private:
    void Cabecalho(int w);
    void Itens(int w);
    void Totais(int w);
    void Pagamentos(int w);
    void Rodape(int w);

    Impressao::TKacPosPrinter& FPosPrinter;
    const NFe::TNFe& FNFeAtual;
    QStringList FDescricoesPagamento;
};

} // namespace Kestro::PDV::Fiscal
