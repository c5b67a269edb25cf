#pragma once
// Implementations of the commercial value objects, one factory per
// interface, and the arithmetic and text forms the item line and the legacy
// coupon need. All arithmetic is exact fixed point.
#include <QString>
#include <memory>

#include "foundation/commercial/ComercialContratos.h"

namespace Kestro::PDV::Comercial {

[[nodiscard]] std::shared_ptr<IRestauranteComercial> CriarRestauranteComercial();
[[nodiscard]] std::shared_ptr<IValorComercial> CriarValorComercial();
[[nodiscard]] std::shared_ptr<IDescontoComercial> CriarDescontoComercial();
[[nodiscard]] std::shared_ptr<IAcrescimoComercial> CriarAcrescimoComercial();
[[nodiscard]] std::shared_ptr<IAliquotaComercial> CriarAliquotaComercial();
[[nodiscard]] std::shared_ptr<IOperadorComercial> CriarOperadorComercial();
[[nodiscard]] std::shared_ptr<IClienteComercial> CriarClienteComercial();
[[nodiscard]] std::shared_ptr<IProdutoComercial> CriarProdutoComercial();
[[nodiscard]] std::shared_ptr<IValePresenteComercial> CriarValePresenteComercial();

// Accented Portuguese letters replaced by their plain forms; length and case kept.
[[nodiscard]] QString RemoverAcentos(const QString& texto);

// Two decimals by ABNT NBR 5891: above half up, below half down, exactly
// half to the even cent (2.345 -> 2.34, 2.355 -> 2.36, 2.3451 -> 2.35).
[[nodiscard]] Currency ArredondarABNT(Currency valor);
// Cut (towards zero) to `casas` decimals, 0 to 4.
[[nodiscard]] Currency TruncarDecimais(int casas, Currency valor);

[[nodiscard]] QString ArredondamentoToStr(TTipoArredondamentoComercial tipo);
// "A" or "T", any case.
[[nodiscard]] TTipoArredondamentoComercial StrToArredondamento(const QString& texto);
[[nodiscard]] QString ProducaoToStr(TTipoProducaoComercial tipo);
// "P" or "T", any case.
[[nodiscard]] TTipoProducaoComercial StrToProducao(const QString& texto);
// "T ", "S ", "II", "FF", "NN", "SI", "SF", "SN".
[[nodiscard]] QString TipoToStr(TTipoAliquotaComercial tipo);
[[nodiscard]] TTipoAliquotaComercial StrToTipo(const QString& texto);

} // namespace Kestro::PDV::Comercial
