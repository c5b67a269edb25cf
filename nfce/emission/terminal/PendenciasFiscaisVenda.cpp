/*
 * Walks the sale's items in order and turns what is wrong with each stored fiscal snapshot into
 * one text line, so one bad snapshot does not hide the problems of the items after it.
 */
#include "nfce/emission/terminal/PendenciasFiscaisVenda.h"

namespace Kestro::PDV::Fiscal {

QString ListarPendenciasFiscaisVenda(const Vendas::TDadosVenda& venda, int ano,
                                     const TConsultarNCMFiscal& consultarNCM) {
    QStringList linhas;
    for (const Vendas::TItemVenda& item : venda.Itens) {
        if (item.Cancelado)
            continue;
        const QString rotulo = QStringLiteral("%1 - %2: ").arg(item.IDProduto).arg(item.Descricao);
        TProdutoFiscalNFCe produto;
        try {
            produto = TProdutoFiscalNFCe::DeJSON(item.DadosFiscais);
        } catch (const EConvertError& e) {
            // A snapshot that reads but lacks a member is incomplete; one that
            // does not read at all is missing or invalid.
            const bool incompleto = e.Mensagem().startsWith(QLatin1String("Campo obrigatorio ausente")) ||
                                    e.Mensagem().startsWith(QLatin1String("Valor invalido no campo"));
            linhas << rotulo + (incompleto ? QStringLiteral("dados fiscais incompletos.")
                                           : QStringLiteral("dados fiscais ausentes ou invalidos."));
            // Without a parsed snapshot the checks below have nothing to read, so this line stands
            // alone for the item.
            continue;
        }
        QStringList notas;
        // A snapshot can parse and yet belong to another product. Its own checks still run, and
        // the notes share the item's line.
        if (produto.IDProduto != item.IDProduto)
            notas << QStringLiteral("dados fiscais de outro produto");
        notas << produto.PendenciasMonofasicas(ano) << produto.PendenciasCadastroNFCe(consultarNCM);
        if (!notas.isEmpty())
            linhas << rotulo + notas.join(QStringLiteral(", ")) + u'.';
    }
    return linhas.join(u'\n').trimmed();
}

} // namespace Kestro::PDV::Fiscal
